#pragma once

#include "machine/machine.h"

#include <QJsonArray>
#include <QJsonObject>

// The "stats" message of the push tick.
namespace StatsMessage {

// Readings that failed (below 0, or not a number) leave their keys out.
QJsonObject build(const Machine::Load& load, const Machine::Sound& sound, const Machine::Readings& readings,
                  const QJsonArray& procs);
// Samples in the push tick's order (load, sound, the slower readings, then
// the busiest processes) and builds the message from the results.
QJsonObject take(Machine& machine, const QByteArray& sink = {});

}  // namespace StatsMessage
