#pragma once

#include <QStringList>

// The names under which the kernel publishes the sensors the samplers read.
namespace MachineTables {

// Hardware-monitor drivers of processors and of graphics cards.
extern const QStringList kProcessorMonitors;
extern const QStringList kGraphicsMonitors;
// Thermal-zone types, tried in this order when no monitor answers.
extern const QStringList kProcessorZones;
extern const QStringList kGraphicsZones;

}  // namespace MachineTables
