#pragma once
// The framework's path rules in their POSIX form: "/" is the separator, a run of leading "/" alone
// is a bare root.
#include <string>

namespace sfpath {

// A path made of separators only.
bool isBareRoot(const std::string& path);
// Unless path is a bare root, its trailing separators (possibly none) become replacement.
void stripTrailingSeparators(std::string& path, const std::string& replacement);
// Length of the leading root prefix (the run of leading separators).
size_t rootPrefixLength(const std::string& path);

}  // namespace sfpath
