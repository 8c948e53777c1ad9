#pragma once
// What the framework asks of the system about itself: computer, process, thread and local time.
#include <cstdint>
#include <string>

namespace sfsys {

// The computer name as the system gives it into 16 characters: at most 15; "localhost" when the
// system gives none.
std::string computerName();
uint32_t processId();
// The system's id of the calling thread (gettid).
uint32_t currentThreadId();
// Local time now: "%04d/%02d/%02d %02d:%02d:%02d.%03d", or compact "%04d%02d%02d%02d%02d%02d%03d".
std::string localTimeText(bool compact);

// The framework joins a folder and a file name with a backslash; here that is "/".
std::string joinPath(const std::string& folder, const std::string& name);
// Makes the folder with every missing parent; true when it exists afterwards.
bool makePath(const std::string& folder);

// The full path of the process's executable; "" when the system does not tell.
std::string executablePath();
// The path of name beside the file at path: everything up to and including the last "/" or
// "\\" found at index 1 or later, then name; name alone when there is none.
std::string besideFile(const std::string& path, const std::string& name);

// Appends bytes to a file opened for appending, with one write. A short write is taken back, so
// that readers never meet a piece of it, and is a failure (errno set).
bool appendWhole(int fd, const std::string& bytes);

}  // namespace sfsys
