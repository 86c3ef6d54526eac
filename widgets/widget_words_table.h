#pragma once

#include <span>

// One widget id in one language: group name, widget name, description (UTF-8).
struct WidgetWordsRow {
  const char* id;
  const char* language;
  const char* group;
  const char* name;
  const char* detail;
};

namespace WidgetWordsTable {

// Grouped by id, in the order the widgets were defined.
std::span<const WidgetWordsRow> rows();

}  // namespace WidgetWordsTable
