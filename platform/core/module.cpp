#include "platform/core/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace {

std::string& testFolder() {
  static std::string folder;
  return folder;
}

// The folder of the running binary, from the kernel's own link: neither the
// working folder nor argv[0] can point it elsewhere.
std::string binaryFolder() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  const std::string path(buffer, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string moduleFolder() {
  if (!testFolder().empty()) return testFolder();
  const std::string binary = binaryFolder();
  return binary.empty() ? std::string() : binary + "/" + ZANTOVEL_MODULE_FOLDER;
}

}  // namespace

void Module::Testing::setFolder(const std::string& path) { testFolder() = path; }

void* Module::function(const char* file, const char* name) {
  static const std::string modules = moduleFolder();
  if (modules.empty()) return nullptr;
  // dlopen hands back the same handle for a module already open.
  void* module = dlopen((modules + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
  return module ? dlsym(module, name) : nullptr;
}
