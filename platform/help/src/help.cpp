/*
 * Turns a help file name and a command or keyword into a file URL with an optional anchor and
 * hands it to an opener. That is the function set by the caller or, when none is set, the
 * desktop's xdg-open. The opener is shared by all threads and guarded by a mutex. A request that
 * names no existing file is refused before any opener runs.
 */
#include "platform/help.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform {

using namespace helpcommand;

namespace {

std::mutex openerLock;
std::function<bool(const std::string&)> customOpener;

// The desktop's opener runs with the URL as its one argument: no shell ever sees it.
bool openWithDesktop(const std::string& url) {
  pid_t pid;
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Waits for the child in the background so that it does not stay behind as a zombie. The true
  // below therefore means only that the program was started, not that it succeeded.
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::string percentEncode(const std::string& text, bool keepSlash) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so bytes above 127 give table indexes from 0 to 15: the byte C3 becomes "%C3".
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.' || c == '~' || (keepSlash && c == '/');
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The file's URL, or empty when there is no such file.
std::string fileUrl(const std::string& helpFile) {
  // Without a ">" find returns npos and substr takes the whole name.
  std::string path = helpFile.substr(0, helpFile.find('>'));
  if (path.empty()) return {};
  // Resolves links and relative parts and fails when the path does not exist; the buffer it
  // allocates is freed below.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string url = "file://" + percentEncode(real, true);
  std::free(real);
  return url;
}

bool open(const std::string& url) {
  std::function<bool(const std::string&)> opener;
  {
    std::lock_guard<std::mutex> hold(openerLock);
    // Copied so that the opener runs without the lock and may itself call setUrlOpener.
    opener = customOpener;
  }
  return opener ? opener(url) : openWithDesktop(url);
}

}  // namespace

bool Help::show(const std::string& helpFile, uint32_t command, uint64_t data) {
  // Succeeds before the file is looked at, so even a missing one does no harm here.
  if (command == HELP_QUIT) return true;
  if (command != HELP_CONTEXT && command != HELP_CONTENTS && command != HELP_FINDER) return false;
  std::string url = fileUrl(helpFile);
  if (url.empty()) return false;
  if (command == HELP_CONTEXT) url += "#" + std::to_string(data);
  return open(url);
}

bool Help::showKeyword(const std::string& helpFile, const std::string& keyword) {
  std::string url = fileUrl(helpFile);
  if (url.empty()) return false;
  if (!keyword.empty()) url += "#" + percentEncode(keyword, false);
  return open(url);
}

bool Help::openUrl(const std::string& url) { return open(url); }

void Help::setUrlOpener(std::function<bool(const std::string& url)> opener) {
  std::lock_guard<std::mutex> hold(openerLock);
  customOpener = std::move(opener);
}

}  // namespace platform
