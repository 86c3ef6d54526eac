#pragma once

#include "typing/desk_macro.h"

// The fixed data of the eight desk macros, in the order of the macro bar.
namespace DeskMacroTable {

struct Row {
  DeskMacro::Kind kind;
  const char* raw;
  const char16_t* titleKey;
  const char* symbol;
  const char* themeIcons[3];
};

extern const Row rows[8];

}  // namespace DeskMacroTable
