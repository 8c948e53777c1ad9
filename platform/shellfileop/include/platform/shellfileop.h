#pragma once
// The desktop shell's file operation on Linux: the operation codes, flags and name lists of the
// designer's calls, carried out with POSIX calls. There is no interactive UI: where the shell
// would ask before replacing a file, the answer is no (nothing is lost) and the operation reports
// that the user aborted part of it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace fileop {
constexpr int32_t FO_MOVE = 1;
constexpr int32_t FO_COPY = 2;
constexpr int32_t FO_DELETE = 3;
constexpr int32_t FO_RENAME = 4;

constexpr uint16_t FOF_MULTIDESTFILES = 0x1;
constexpr uint16_t FOF_SILENT = 0x4;
constexpr uint16_t FOF_RENAMEONCOLLISION = 0x8;
constexpr uint16_t FOF_NOCONFIRMATION = 0x10;
constexpr uint16_t FOF_ALLOWUNDO = 0x40;
constexpr uint16_t FOF_FILESONLY = 0x80;
constexpr uint16_t FOF_NOCONFIRMMKDIR = 0x200;
constexpr uint16_t FOF_NOERRORUI = 0x400;
}  // namespace fileop

struct FileOperationResult {
  int status = 0;        // 0 on success, else an errno value of the first failure
  bool aborted = false;  // some of the work was declined (an existing target left alone)
  std::string error;     // what failed, for the caller's diagnostics
};

// Splits a list of NUL-separated names ended by an empty name (two NULs). The view bounds the
// read: a list without its ending stops at the view's end.
std::vector<std::string> splitNameList(std::string_view list);

// Carries out one operation. `from` and `to` are NUL-separated lists as splitNameList reads them;
// the last component of a source may hold the wildcards * and ?. FO_DELETE with FOF_ALLOWUNDO
// moves the sources to the user's trash.
FileOperationResult shellFileOperation(int32_t operation, std::string_view from, std::string_view to,
                                       uint16_t flags);

// Moves one file or folder to the trash of its file system as the freedesktop.org trash layout
// has it ($XDG_DATA_HOME/Trash for the home file system, $topdir/.Trash-$uid elsewhere).
// Returns 0 or an errno value.
int moveToTrash(const std::string& path);

}  // namespace platform
