#pragma once
// Which edition is installed: company and rendition names from "rendition.cfg" in the folder of
// $KES_SF_RENDITION_PATH, else the executable's folder, and the registry base key built from them.
#include <string>

class CRenditionInfo {
 public:
  CRenditionInfo();
  // The module name is accepted and not used.
  explicit CRenditionInfo(const std::string& moduleName);

  std::string company;
  std::string renditionName;
  std::string registryBase;

  // The folder read, ending in one "/" (a bare root keeps its own).
  static std::string configFolder();
};
