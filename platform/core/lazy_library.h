#pragma once

#include <dlfcn.h>

#include <optional>

// A shared library opened when it is first needed rather than at start-up:
// a program that sits idle all day then carries neither it nor the libraries
// it pulls in. It stays open for the rest of the run.
class LazyLibrary final {
public:
  explicit LazyLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

  // Points `slot` at the library's function `name`; false when it is missing.
  template <typename Function>
  bool bind(Function*& slot, const char* name) const {
    slot = handle_ ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
    return slot != nullptr;
  }

private:
  void* handle_;
};

// Declares `Api`, a record of one pointer per function of the list (an
// X-macro: LIST(X) names X(function) for each), each named after the
// function, and `const Api* loader()`, which opens `soname` on first use and
// binds them all; null when the library or any function is missing.
#define ZANTOVEL_LAZY_SLOT(name) decltype(&::name) name = nullptr;
#define ZANTOVEL_LAZY_BIND(name) all = library.bind(api.name, #name) && all;
#define ZANTOVEL_LAZY_API(Api, loader, soname, LIST)                     \
  struct Api {                                                           \
    LIST(ZANTOVEL_LAZY_SLOT)                                             \
  };                                                                     \
  const Api* loader() {                                                  \
    static const std::optional<Api> bound = []() -> std::optional<Api> { \
      const LazyLibrary library(soname);                                 \
      Api api;                                                           \
      bool all = true;                                                   \
      LIST(ZANTOVEL_LAZY_BIND)                                           \
      if (!all) return std::nullopt;                                     \
      return api;                                                        \
    }();                                                                 \
    return bound ? &*bound : nullptr;                                    \
  }
