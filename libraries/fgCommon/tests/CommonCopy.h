#pragma once
// A private copy of libfgwCommon.so in a fresh temporary folder. The library takes the folder of
// its own file as the programs folder, so each copy reads the rendition.cfg and string tables
// that a test puts beside it, and keeps installation facts and loaded tables of its own.
// Copies are opened with RTLD_LOCAL, so several can live side by side in one test program, as
// long as the program does not link the library itself.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "ICOErrorHandler.h"
#include "IWBHttpContext.h"
#include "platform/module.h"

class CommonCopy {
 public:
  CommonCopy() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fgwCommon-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern + "/";
  }
  ~CommonCopy() {
    library_.close();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  CommonCopy(const CommonCopy&) = delete;
  CommonCopy& operator=(const CommonCopy&) = delete;

  // The temporary programs folder, ending in "/"; empty when it could not be made.
  const std::string& folder() const { return folder_; }

  void writeFile(const std::string& name, const std::string& content) const {
    std::ofstream(folder_ + name, std::ios::binary) << content;
  }
  void writeRenditionFile(const std::string& company, const std::string& rendition) const {
    writeFile("rendition.cfg", "[Rendition]\r\nBase Rendition Company=" + company + "\r\nBase Rendition Name=" +
                                   rendition + "\r\n");
  }
  // The tables the build placed in the real programs folder.
  void copyBuiltTables() const {
    for (const char* table : {"fgwAppStrings.txt", "fgwUserStrings.txt"})
      std::filesystem::copy_file(std::string(FG_PROGRAMS_DIR) + table, folder_ + table);
  }

  // Copies the library into the folder and opens it; error() says why when it fails.
  bool load() {
    if (folder_.empty()) return fail("no temporary folder");
    std::error_code copyError;
    std::filesystem::copy_file(FG_COMMON_LIBRARY, folder_ + "libfgwCommon.so", copyError);
    if (copyError) return fail("copy: " + copyError.message());
    if (!library_.open(folder_ + "libfgwCommon.so")) return fail(library_.error());
    // The library's C++ names as this compiler writes them.
    return resolve(getProgramsPath, "_ZN14UFCInstallInfo15getProgramsPathB5cxx11Ev") &&
           resolve(getCompany, "_ZN14UFCInstallInfo10getCompanyB5cxx11Ev") &&
           resolve(getRendition, "_ZN14UFCInstallInfo12getRenditionB5cxx11Ev") &&
           resolve(getRegistryBase, "_ZN14UFCInstallInfo15getRegistryBaseB5cxx11Ev") &&
           resolve(getAppString, "_ZN12UFCStringRes12getAppStringB5cxx11Ej") &&
           resolve(getUserString, "_ZN12UFCStringRes13getUserStringB5cxx11ERK14IWBHttpContextj") &&
           resolve(reportAppError, "_ZN10UFCUtility14reportAppErrorER15ICOErrorHandlerNS0_8SeverityEjz");
  }
  const std::string& error() const { return error_; }

  // The entry points of this copy.
  const std::string& (*getProgramsPath)() = nullptr;
  const std::string& (*getCompany)() = nullptr;
  const std::string& (*getRendition)() = nullptr;
  const std::string& (*getRegistryBase)() = nullptr;
  std::string (*getAppString)(uint32_t id) = nullptr;
  std::string (*getUserString)(const IWBHttpContext& context, uint32_t id) = nullptr;
  void (*reportAppError)(ICOErrorHandler& handler, ICOErrorHandler::Severity severity, uint32_t id, ...) = nullptr;

 private:
  template <typename Function>
  bool resolve(Function& function, const char* name) {
    void* address = library_.symbol(name);
    if (address == nullptr) return fail(name + std::string(": ") + library_.error());
    function = reinterpret_cast<Function>(address);
    return true;
  }
  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }

  std::string folder_;
  platform::Module library_;
  std::string error_;
};

// A web context for the calls that take one and must not use it.
class UnusedContext : public IWBHttpContext {
 public:
  bool sendHeaders(const char*) override { return touched(); }
  bool write(const char*, int) override { return touched(); }
  bool setCookie(const char*, const char*, const char*, const char*, const char*, bool) override { return touched(); }
  void getCookies(IWBVarList&) override { touched(); }
  void getParameters(IWBVarList&) override { touched(); }
  bool getServerVariable(const char*, IWBString&) override { return touched(); }

  bool used = false;

 private:
  bool touched() {
    used = true;
    return false;
  }
};
