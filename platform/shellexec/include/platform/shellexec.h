#pragma once
// The shell's execute call: carry out a verb ("open", "edit", ...) on a file, a folder, a program
// or a URL. Whatever runs gets an argument list; no shell ever reads the file, the parameters or
// an association's command.
//
// What a verb runs: a program file ("open" of an executable file) runs itself with the
// parameters; a document or URL runs the command its class names in HKEY_CLASSES_ROOT
// (".ext" -> class, "<class>\shell\<verb>\command"; a URL's scheme is its class), whose "%1"
// (or "%L") is the file and "%*" the parameters; "open" of a document, folder or URL without such
// a command goes to the desktop's opener (xdg-open on the PATH) when there is one.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ShellExec {
 public:
  // The call's answer, as the system's: above 32 is success, else one of the failure codes.
  enum Code : int32_t {
    OutOfResources = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    AccessDenied = 5,
    OutOfMemory = 8,
    BadFormat = 11,
    NoAssociation = 31,
    Started = 42,
  };

  struct Request {
    uint32_t owner = 0;  // the owner window's handle; nothing runs in it
    std::string verb;    // empty means "open"
    std::string file;
    std::vector<std::string> parameters;
    std::string directory;  // the started program's working folder; empty: the caller's
    int32_t show = 1;       // show state; a started program chooses its own window
  };

  static int32_t execute(const Request& request);

  // Where requests go instead of the system (tests record them); null restores the system.
  class Backend {
   public:
    virtual ~Backend() = default;
    virtual int32_t execute(const Request& request) = 0;
  };
  static void setBackend(Backend* backend);

  // The arguments of a parameter text as a program of the system reads its command line: blanks
  // separate, double quotes group, a backslash escapes a quote only.
  static std::vector<std::string> splitParameters(const std::string& text);
};

}  // namespace platform
