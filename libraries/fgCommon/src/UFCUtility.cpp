/*
 * Reports numbered messages to an error handler and answers simple questions about file paths.
 */
#include "UFCUtility.h"

#include <sys/stat.h>

#include <cstdarg>

#include "UCOStringUtils.h"
#include "UFCStringRes.h"

void UFCUtility::reportAppError(ICOErrorHandler& handler, ICOErrorHandler::Severity severity, uint32_t id, ...) {
  const std::string format = UFCStringRes::getAppString(id);
  std::string text;
  va_list args;
  va_start(args, id);
  // A missing id gives a replacement text without conversions, which leaves the arguments unused.
  const int count = UCOStringUtils::vsprintf(text, format.c_str(), args);
  va_end(args);
  // A text that cannot be formatted is still worth reporting, as it stands.
  if (count < 0) text = format;
  handler.notify(text.c_str(), severity, nullptr);
}

bool UFCUtility::fileExists(const std::string& path) {
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file counts as one.
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string UFCUtility::getBaseDirectory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // "/opt/a.cfg" gives "/opt/" and "/a" gives "/".
  return path.substr(0, slash + 1);
}
