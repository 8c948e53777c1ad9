/*
 * Measures and trims runs of "/" by finding the first or last other character.
 */
#include "SFPathRules.h"

namespace sfpath {

bool isBareRoot(const std::string& path) {
  return !path.empty() && path.find_first_not_of('/') == std::string::npos;
}

void stripTrailingSeparators(std::string& path, const std::string& replacement) {
  if (isBareRoot(path)) return;
  size_t end = path.find_last_not_of('/');
  // npos here means an empty path, which becomes replacement alone.
  path = (end == std::string::npos ? std::string() : path.substr(0, end + 1)) + replacement;
}

size_t rootPrefixLength(const std::string& path) {
  size_t first = path.find_first_not_of('/');
  return first == std::string::npos ? path.size() : first;
}

}  // namespace sfpath
