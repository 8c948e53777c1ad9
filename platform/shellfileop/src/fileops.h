#pragma once
// Tree copy and removal that never follow a symbolic link.
#include <string>

namespace platform::detail {

// Copies a file, a link (as a link) or a folder with everything below it. Files are written to a
// temporary name beside the target and renamed over it. Without `replace` an existing file or
// link is kept and *skipped set. Returns 0 or an errno value.
int copyTree(const std::string& source, const std::string& dest, bool replace, bool* skipped);

// Removes a file, a link or a folder with everything below it, relative to open folder handles.
// Returns 0 or an errno value.
int removeTree(const std::string& path);

}  // namespace platform::detail
