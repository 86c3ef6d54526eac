#pragma once

// The program's own modules: libraries of this build opened on first use, so
// that what they pull in (Qt's network stack, its SVG renderer) is loaded
// only once something needs it.
namespace Module {

// The function `name` of the module at `path` (built beside the program),
// opened once and kept for the rest of the run; null when either is missing.
void* function(const char* path, const char* name);

template <typename Function>
Function* function(const char* path, const char* name) {
  return reinterpret_cast<Function*>(function(path, name));
}

}  // namespace Module
