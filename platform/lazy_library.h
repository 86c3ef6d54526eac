#pragma once

#include <dlfcn.h>

// A shared library opened when it is first needed rather than at start-up:
// a program that sits idle all day then carries neither it nor the libraries
// it pulls in. It stays open for the rest of the run.
class LazyLibrary final {
public:
  explicit LazyLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

  bool loaded() const { return handle_ != nullptr; }

  // Points `slot` at the library's function `name`; false when it is missing.
  template <typename Function>
  bool bind(Function*& slot, const char* name) const {
    slot = handle_ ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
    return slot != nullptr;
  }

private:
  void* handle_;
};
