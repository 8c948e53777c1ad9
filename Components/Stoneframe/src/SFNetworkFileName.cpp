/*
 * Puts paths into long form: \\host\share becomes \\?\UNC\host\share, C:\a becomes \\?\C:\a, one
 * leading backslash stays.
 */
#include "SFNetworkFileName.h"

std::string SFNetworkFileName::convertUNCPathToLocal(const std::string& path) {
  size_t slash = path.find('\\');
  if (slash == std::string::npos || slash != 0) return "\\\\?\\" + path;
  if (path.size() > 1 && path[1] == '\\') return path.substr(0, 2) + "?\\UNC\\" + path.substr(2);
  return path;
}
