#pragma once

#include <string>

// The program's own modules: libraries opened on first use, so that what they
// pull in (Qt's network stack, its SVG renderer) is loaded only once something
// needs it. They lie in one folder whose place relative to the running binary
// is fixed by the build (lib/zantovel beside bin/ once installed, the same
// layout in the build folder), so a build folder and any install prefix work
// alike, and a copy or a move of the whole tree too.
namespace Module {

// The function `name` of the module file `file` (a plain file name) in the
// module folder (the running binary's folder joined with the build's relative
// path, or the folder set for tests), opened once and kept for the rest of
// the run; null when either is missing.
void* function(const char* file, const char* name);

template <typename Function>
Function* function(const char* file, const char* name) {
  return reinterpret_cast<Function*>(function(file, name));
}

namespace Testing {
// Test programs live elsewhere in the build folder than the program: they
// name the build's module folder before anything opens a module.
void setFolder(const std::string& path);
}  // namespace Testing

}  // namespace Module
