#pragma once
// Whole-file text reads and writes of the utility object.
#include <string>

// Writes text to a new file beside `path` and renames it over `path`, so a failed or short write
// (a full disk) leaves the old content in place. An existing file keeps its permission bits; a
// symbolic link keeps pointing where it did, and its target is replaced.
bool saveFileText(const std::string& path, const std::string& text);

// The file's bytes up to its first NUL. False when it cannot be opened or fewer bytes than its
// size can be read.
bool readFileText(const std::string& path, std::string& text);
