#pragma once
// The designer's path rules on this system, where the system joins with a backslash and tests
// for drive letters: "/" joins, and a path is absolute when it starts with "/".
#include <string>

namespace modPath {

// Not empty and not starting with "/".
bool IsRelativePath(const std::string& path);
// The folder, "/" unless it ends with one, and the name.
std::string InFolder(const std::string& folder, const std::string& name);

}  // namespace modPath
