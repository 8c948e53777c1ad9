#pragma once

#include <cstdint>
#include <string>

#include "ICOErrorHandler.h"

class UFCUtility {
 public:
  // Formats the remaining arguments with application string id as the printf format and
  // notifies handler with the text, the severity and no context. The caller passes exactly
  // the arguments that the message's text expects.
  static void reportAppError(ICOErrorHandler& handler, ICOErrorHandler::Severity severity, uint32_t id, ...);

  // True when path names a regular file (a folder gives false).
  static bool fileExists(const std::string& path);
  // The folder part of path up to and including its last "/"; empty for a bare file name.
  static std::string getBaseDirectory(const std::string& path);
};
