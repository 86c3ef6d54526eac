#pragma once

#include "platform/atspi/at_spi.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Looking through the accessibility bus at what a program shows.
namespace AccessibleTree {

// An object's accessible name; empty when it cannot be read.
QString nameOf(const AtSpi::Object& object);
// The applications on the desktop that process `pid` runs.
std::vector<AtSpi::Object> applicationsOf(qint64 pid);
// The first object below `root`, depth first and at most twelve levels down,
// for which `wanted` holds.
std::optional<AtSpi::Object> find(const AtSpi::Object& root, const std::function<bool(const AtSpi::Object&)>& wanted);

}  // namespace AccessibleTree
