#include "platform/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <climits>
#include <utility>

#include "platform/syserr.h"

namespace platform {

namespace {

std::string executablePath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<size_t>(length));
}

// A module loaded by a relative path keeps that path in the loader's list; the loader also
// noted the folder it came from at load time, which stays right after the working folder changes.
std::string absolutePath(link_map* map) {
  const std::string name = map->l_name;
  if (name.front() == '/') return name;
  char origin[PATH_MAX] = {};
  // In this C library a link map doubles as the handle dlinfo expects.
  if (dlinfo(map, RTLD_DI_ORIGIN, origin) != 0 || origin[0] == '\0') return name;
  const size_t slash = name.rfind('/');
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  return (std::filesystem::path(origin) / file).lexically_normal().string();
}

std::string takeDlError(const char* fallback) {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string(fallback);
}

}  // namespace

std::string moduleFileName(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (address == nullptr ||
      dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) {
    setLastError(ENOENT);
    return {};
  }
  // The loader lists the program itself under an empty name.
  if (map != nullptr && (map->l_name == nullptr || map->l_name[0] == '\0')) return executablePath();
  if (map != nullptr) return absolutePath(map);
  if (info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
    setLastError(ENOENT);
    return {};
  }
  return info.dli_fname;
}

std::string moduleFolder(const void* address) {
  const std::string file = moduleFileName(address);
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return "./";
  return file.substr(0, slash + 1);
}

Module::~Module() { close(); }

Module::Module(Module&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

Module& Module::operator=(Module&& other) noexcept {
  if (this == &other) return *this;
  close();
  handle_ = std::exchange(other.handle_, nullptr);
  error_ = std::move(other.error_);
  return *this;
}

bool Module::open(const std::string& path) {
  close();
  error_.clear();
  if (path.empty()) {
    error_ = "no library path given";
    setLastError(EINVAL);
    return false;
  }
  dlerror();
  errno = 0;
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr) return true;
  const int32_t code = errno != 0 ? errno : ENOENT;
  error_ = takeDlError("cannot load library");
  setLastError(code);
  return false;
}

void Module::close() {
  if (handle_ == nullptr) return;
  dlclose(handle_);
  handle_ = nullptr;
}

void* Module::symbol(const char* name) const {
  if (handle_ == nullptr) {
    error_ = "library is not open";
    setLastError(EINVAL);
    return nullptr;
  }
  if (name == nullptr) {
    error_ = "no symbol name given";
    setLastError(EINVAL);
    return nullptr;
  }
  dlerror();
  void* address = dlsym(handle_, name);
  const char* text = dlerror();
  if (text != nullptr) {
    error_ = text;
    setLastError(ENOENT);
    return nullptr;
  }
  // A symbol may legitimately resolve to null; only a reported error is a failure.
  return address;
}

}  // namespace platform
