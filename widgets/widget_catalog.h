#pragma once

#include "widgets/widget_kind.h"

#include <QString>

#include <optional>
#include <vector>

// The widget kinds the computer offers, in the order the widget window lists them.
namespace WidgetCatalog {

const std::vector<WidgetKind>& all();
// Exact, case-sensitive match of the whole id.
std::optional<WidgetKind> find(const QString& id);

}  // namespace WidgetCatalog
