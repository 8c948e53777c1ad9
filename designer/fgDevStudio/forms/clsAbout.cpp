/*
 * Collects version and legal texts from a COM version object and finds the system information
 * program through the machine's registry. The ReadVersion without arguments creates the object and
 * hands it to the overload that reads it, with failed calls going through modAutomation::Check.
 * SystemInfoPath treats an unreadable value as a reason to look in the next place, so
 * ReadMachineValue reports failure by its result.
 */
#include "forms/clsAbout.h"

#include <cstdio>

#include "FGAUTOUTILITYLib.h"
#include "platform/com/activation.h"
#include "platform/registry.h"
#include "shell/modAutomation.h"
#include "shell/modFileSystem.h"

namespace clsAbout {

namespace {

constexpr const char* kSystemInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char* kSharedToolsKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
constexpr const char* kSystemInfoFile = "/MSINFO32.EXE";
// What the system's call reads into at most.
constexpr size_t kBufferCharacters = 1024;

}  // namespace

VersionTexts ReadVersion(IFAVersionInfo& info) {
  int32_t parts[4] = {};
  modAutomation::Check(info.get_MajorVersion(&parts[0]));
  modAutomation::Check(info.get_MinorVersion(&parts[1]));
  modAutomation::Check(info.get_MajorBuild(&parts[2]));
  modAutomation::Check(info.get_MinorBuild(&parts[3]));
  VersionTexts texts;
  texts.version = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
                  std::to_string(parts[3]);
  texts.copyright = modAutomation::ReadText(&info, &IFAVersionInfo::get_LegalCopyright);
  texts.trademarks = modAutomation::ReadText(&info, &IFAVersionInfo::get_LegalTrademarks);
  return texts;
}

VersionTexts ReadVersion() {
  platform::ComPtr<IFAVersionInfo> info;
  modAutomation::Check(CoCreateInstance(CLSID_FAVersionInfo, nullptr, CLSCTX_INPROC_SERVER, IID_IFAVersionInfo,
                                        reinterpret_cast<void**>(info.put())));
  return ReadVersion(*info.get());
}

bool ReadMachineValue(const std::string& key, const std::string& name, std::string& text) {
  using platform::Registry;
  Registry::Value value;
  if (Registry::queryValue(Registry::Hive::LocalMachine, key, name, value) != Registry::Success) return false;
  switch (value.type) {
    case Registry::REG_SZ:
    case Registry::REG_EXPAND_SZ: {
      std::string read(value.data.begin(), value.data.end());
      // Registry strings may or may not carry their NUL. Without one, find gives npos and substr
      // keeps the whole text.
      read = read.substr(0, read.find('\0'));
      // Leaves room for the terminator, so at most 1023 characters are kept.
      text = read.substr(0, kBufferCharacters - 1);
      return true;
    }
    case Registry::REG_DWORD: {
      if (value.data.size() < 4) return false;
      // The bytes are stored lowest first: 1F 00 00 00 gives 31 and the text "&h1F". The top byte
      // is made unsigned before its shift, because 0x80 or more moved up 24 places does not fit a
      // signed int.
      const uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                              (static_cast<uint32_t>(value.data[3]) << 24);
      char hex[12];
      std::snprintf(hex, sizeof hex, "%X", number);
      text = std::string("&h") + hex;
      return true;
    }
    default:
      return false;
  }
}

std::string SystemInfoPath() {
  std::string path;
  if (ReadMachineValue(kSystemInfoKey, "PATH", path)) return path;
  std::string folder;
  if (!ReadMachineValue(kSharedToolsKey, "MSINFO", folder)) return {};
  const std::string program = folder + kSystemInfoFile;
  return modFileSystem::FileExists(program) ? program : folder;
}

}  // namespace clsAbout
