#pragma once

#include <string>

// The facts that identify the installation, determined once per process on first use: the
// folder of this library, and the company and rendition named by "rendition.cfg" beside it.
// The references stay valid until the library is unloaded.
class UFCInstallInfo {
 public:
  // The folder of this library (not of the program that loaded it), ending in "/".
  static const std::string& getProgramsPath();
  // "Base Rendition Company" in section "Rendition" of rendition.cfg; empty when missing.
  static const std::string& getCompany();
  // "Base Rendition Name" in the same section; empty when missing.
  static const std::string& getRendition();
  // "SOFTWARE\<company>\<rendition>": the installation's key below HKEY_LOCAL_MACHINE.
  static const std::string& getRegistryBase();
};
