#pragma once
// Loaded modules: the file that holds an address, and libraries loaded by path.
#include <string>

namespace platform {

// The full path of the shared object or program that contains address; empty when unknown.
std::string moduleFileName(const void* address);
// The folder of that file, with a trailing "/"; "./" when the file name has no folder.
std::string moduleFolder(const void* address);

// A library loaded by path (dlopen) and closed in the destructor. Not copied.
class Module {
 public:
  Module() = default;
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  Module(Module&& other) noexcept;
  Module& operator=(Module&& other) noexcept;

  // False when the library cannot be loaded; error() then says why.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return handle_ != nullptr; }
  // The address of an exported symbol, null when it is missing (error() then says why).
  void* symbol(const char* name) const;
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  mutable std::string error_;  // symbol() reports its failures here too
};

}  // namespace platform
