#include "platform/module.h"

#include <dlfcn.h>

void* Module::function(const char* path, const char* name) {
  // dlopen hands back the same handle for a module already open.
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  return module ? dlsym(module, name) : nullptr;
}
