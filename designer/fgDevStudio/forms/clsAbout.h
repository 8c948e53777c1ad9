#pragma once
// What the about box shows, without its window: the version and legal texts of the product, the
// program's build date, and where the system information program is.
#include <string>

class IFAVersionInfo;

namespace clsAbout {

// The comments entry of the program's version: its build date, year-month-day without leading
// zeros.
inline constexpr const char* kVersionComments = "2000-5-17";

struct VersionTexts {
  std::string version;  // the four numbers joined by dots
  std::string copyright;
  std::string trademarks;
};
VersionTexts ReadVersion(IFAVersionInfo& info);
// Made from the utility server's version object; raises std::runtime_error when it cannot be.
VersionTexts ReadVersion();

// The machine's value as text: a string up to its NUL, a 32-bit number as "&h" and its
// hexadecimal digits; false when it cannot be read.
bool ReadMachineValue(const std::string& key, const std::string& name, std::string& text);

// The system information program: the "PATH" value of its own key, else the program file in the
// folder the shared tools' locations name (that folder when the file is not there), else empty.
std::string SystemInfoPath();

}  // namespace clsAbout
