#pragma once

#include <string>

class CCOEventLogObject;
class CFCConnectionPool;
class CFDDmsConnectionPool;
class CFSModelCache;

// The objects that live as long as the server library is loaded.
class UFSServerObjects {
 public:
  static CFCConnectionPool& odbcPool();
  static CFDDmsConnectionPool& dmsPool();
  // The event-log source "Fieldgate".
  static CCOEventLogObject& eventLog();
  static CFSModelCache& modelCache();
};

// Request-parameter and hidden-field names and prefixes.
extern const std::string FS_APP;             // "fgapp"
extern const std::string FS_CURPAGE;         // "fgcurpage"
extern const std::string FS_FINAL;           // "fgfinal"
extern const std::string FS_MODE;            // "fgmode"
extern const std::string FS_VER;             // "fgver"
extern const std::string FS_SCRIPT;          // "fgscript"
extern const std::string FS_USER_PREFIX;     // "fgus_"
extern const std::string FS_PASS_PREFIX;     // "fgpt_"
extern const std::string FS_COPY_PREFIX;     // "FSRV"
extern const std::string FS_RUNIT;           // "TWRUNIT"
extern const std::string FS_SIGNATURE;       // "fgsig"
