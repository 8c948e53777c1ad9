/*
 * Turns a request into a started program and answers with a shell-style code. The target is sorted
 * into URL, folder, document or program; the classes hive is asked for a command, whose template
 * is split into words before the target is filled in, and the resulting argument list is spawned
 * directly. Without a command, "open" can fall back to the desktop's opener. A backend, when set,
 * takes requests before any of this happens.
 */
#include "platform/shellexec.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/registry.h"

extern char** environ;

namespace platform {

namespace {

// Not owned: whoever sets a backend keeps it alive until it is replaced and no call is still using
// it.
std::atomic<ShellExec::Backend*> backendInUse{nullptr};

using Hive = Registry::Hive;

// Changes ASCII letters only, so the result does not depend on the locale and UTF-8 bytes above
// 127 stay as they are.
std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// "http" of "http://host/x", "mailto" of "mailto:x"; empty for a path.
std::string urlScheme(const std::string& target) {
  size_t colon = target.find(':');
  // A scheme needs at least two characters, so the "C" of "C:/page.htm" (colon at 1) is not taken
  // for one.
  if (colon == std::string::npos || colon < 2) return {};
  for (size_t i = 0; i < colon; ++i) {
    char c = target[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' ||
                                                                            c == '-' || c == '.'));
    if (!ok) return {};
  }
  return lower(target.substr(0, colon));
}

std::string extensionOf(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot in a folder name does not count: "/a.b/c" has its last dot at 2 and its last slash at 4,
  // so the answer is empty. "x.tar.gz" gives ".gz".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

// The command template of the class's verb, if the classes hive names one.
std::optional<std::string> classCommand(const std::string& className, const std::string& verb) {
  if (className.empty()) return std::nullopt;
  std::string command;
  std::string key = className + "\\shell\\" + verb + "\\command";
  // The empty value name asks for the key's default value. An empty command counts as none, so the
  // caller goes on to its next choice.
  if (Registry::queryString(Hive::ClassesRoot, key, "", command) != Registry::Success || command.empty()) {
    return std::nullopt;
  }
  return command;
}

std::optional<std::string> documentCommand(const std::string& path, const std::string& verb) {
  std::string extension = extensionOf(path);
  if (extension.empty()) return std::nullopt;
  std::string className;
  if (Registry::queryString(Hive::ClassesRoot, extension, "", className) == Registry::Success && !className.empty()) {
    // A class that lacks this verb does not end the search; the extension's own key is tried next.
    if (auto command = classCommand(className, verb)) return command;
  }
  // An extension key may carry the verbs itself.
  return classCommand(extension, verb);
}

// Serves both stat and posix_spawn errors. Anything not listed becomes OutOfResources, which is 0
// and so still a failure to callers testing for above 32.
int32_t codeOfErrno(int error) {
  switch (error) {
    case ENOENT:
      return ShellExec::FileNotFound;
    case ENOTDIR:
      return ShellExec::PathNotFound;
    case EACCES:
    case EPERM:
      return ShellExec::AccessDenied;
    case ENOEXEC:
      return ShellExec::BadFormat;
    case ENOMEM:
      return ShellExec::OutOfMemory;
    default:
      return ShellExec::OutOfResources;
  }
}

// Whether the folder holding path exists; a bare name lies in the working folder.
bool parentExists(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  struct stat info {};
  return ::stat(path.substr(0, slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The program's full path: as given when it holds a "/", else found on the PATH.
std::optional<std::string> findProgram(const std::string& program) {
  // A path is not checked here; if it does not exist, the spawn in start reports that.
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The "<=" lets an empty last entry count: with "/bin:" the second pass starts at 5, the text's
  // size, and searches the working folder. An empty PATH gets one such pass too.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + program;
    struct stat info {};
    // Folders usually have the execute bit as well, so a regular file is required too.
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// Spawns the list without waiting for the program to end. Started therefore says only that it
// began; its exit status never reaches the caller.
int32_t start(const std::vector<std::string>& arguments, const std::string& directory) {
  if (arguments.empty() || arguments[0].empty()) return ShellExec::FileNotFound;
  std::optional<std::string> program = findProgram(arguments[0]);
  if (!program) return ShellExec::FileNotFound;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // The pointers borrow the strings of the argument list, which must stay unchanged until the
  // spawn returns. The first argument stays as the caller wrote it, while the resolved path is
  // passed separately.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder changes in the child alone; this process keeps its own.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // A started program belongs to the desktop, not to this process: its own group, default signals.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  // An exec keeps the signal mask and ignored signals, so both are reset explicitly. The setters
  // take effect only through the matching flags set below.
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Group 0 means a new group with the child's own pid, so a Ctrl-C at this process's terminal
  // does not reach it.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  int error = ::posix_spawn(&pid, program->c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return codeOfErrno(error);
  // Something has to wait for the child, or it stays a zombie after it ends. The detached thread
  // does so without holding up the caller, and takes the pid by value because this function
  // returns first.
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return ShellExec::Started;
}

// The argument list of an association's command for the target.
std::vector<std::string> expandCommand(const std::string& command, const std::string& target,
                                       const std::vector<std::string>& parameters) {
  // Splitting comes before filling in, so blanks or quotes in the target cannot make new
  // arguments: ed "%1" with "/x/Entry Page.htm" gives two arguments, "ed" and the whole path.
  std::vector<std::string> words = ShellExec::splitParameters(command);
  std::vector<std::string> arguments;
  bool targetPlaced = false;
  for (const std::string& word : words) {
    // Only a word that is exactly "%*" spreads into one argument per parameter, or none at all.
    // Inside a longer word it stays as written.
    if (word == "%*") {
      arguments.insert(arguments.end(), parameters.begin(), parameters.end());
      continue;
    }
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
      if (word[i] != '%' || i + 1 == word.size()) {
        out += word[i];
        continue;
      }
      char next = word[++i];
      if (next == '1' || next == 'L' || next == 'l') {
        out += target;
        targetPlaced = true;
      } else if (next >= '2' && next <= '9') {
        // "%2" is the first parameter, index 0, and "%9" the eighth. One beyond the list adds
        // nothing, but its word still becomes an argument, perhaps an empty one.
        size_t index = static_cast<size_t>(next - '2');
        if (index < parameters.size()) out += parameters[index];
      } else if (next == '%') {
        out += '%';
      } else {
        out += '%';
        out += next;
      }
    }
    arguments.push_back(out);
  }
  // A template without a place for the target gets it as the last argument. An empty list is left
  // empty, so that start answers FileNotFound instead of running the target itself.
  if (!targetPlaced && !arguments.empty()) arguments.push_back(target);
  return arguments;
}

int32_t openWithDesktop(const std::string& target) {
  // Checked first so that a missing opener answers NoAssociation; start would say FileNotFound.
  if (!findProgram("xdg-open")) return ShellExec::NoAssociation;
  return start({"xdg-open", target}, {});
}

int32_t executeOnSystem(const ShellExec::Request& request) {
  const std::string verb = request.verb.empty() ? "open" : lower(request.verb);
  const std::string& target = request.file;
  if (target.empty()) return ShellExec::FileNotFound;

  std::string scheme = urlScheme(target);
  if (!scheme.empty() && scheme != "file") {
    if (auto command = classCommand(scheme, verb)) {
      return start(expandCommand(*command, target, request.parameters), request.directory);
    }
    return verb == "open" ? openWithDesktop(target) : ShellExec::NoAssociation;
  }

  // A bare name may be a program on the PATH.
  struct stat info {};
  std::string path = scheme == "file" ? target.substr(target.find(':') + 1) : target;
  if (path.rfind("//", 0) == 0) path.erase(0, 2);
  if (::stat(path.c_str(), &info) != 0) {
    // Saved at once, because the stat calls in findProgram and parentExists may overwrite errno.
    const int error = errno;
    if (verb == "open" && path.find('/') == std::string::npos && findProgram(path)) {
      std::vector<std::string> arguments{path};
      arguments.insert(arguments.end(), request.parameters.begin(), request.parameters.end());
      return start(arguments, request.directory);
    }
    // ENOENT does not tell a missing file from a missing folder, so the parent is looked up to
    // choose between codes 2 and 3.
    if (error == ENOENT && !parentExists(path)) return ShellExec::PathNotFound;
    return codeOfErrno(error);
  }

  if (S_ISDIR(info.st_mode)) {
    return verb == "open" ? openWithDesktop(path) : ShellExec::NoAssociation;
  }
  // An association goes before the execute bit: an executable file whose extension has a command
  // for the verb is handed to that command.
  if (auto command = documentCommand(path, verb)) {
    return start(expandCommand(*command, path, request.parameters), request.directory);
  }
  if (verb != "open") return ShellExec::NoAssociation;
  if (S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0) {
    // A program started by its path: "./name" keeps a bare name from the PATH search.
    std::string program = path;
    if (program.find('/') == std::string::npos) program.insert(0, "./");
    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), request.parameters.begin(), request.parameters.end());
    return start(arguments, request.directory);
  }
  return openWithDesktop(path);
}

}  // namespace

int32_t ShellExec::execute(const Request& request) {
  // The pointer is loaded once, so the backend that was tested is the one called even if another
  // thread changes it in between.
  if (Backend* backend = backendInUse.load()) return backend->execute(request);
  return executeOnSystem(request);
}

void ShellExec::setBackend(Backend* backend) { backendInUse.store(backend); }

std::vector<std::string> ShellExec::splitParameters(const std::string& text) {
  std::vector<std::string> arguments;
  std::string current;
  // Tells an empty quoted argument from a gap: two quotes alone set this and give one empty
  // argument, while blanks alone give none.
  bool inWord = false;
  bool quoted = false;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\\') {
      size_t backslashes = 0;
      while (i < text.size() && text[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < text.size() && text[i] == '"') {
        // Before a quote, each pair of backslashes yields one. An odd one left over makes the
        // quote literal; otherwise the quote stays unread and opens or closes a group on the next
        // pass. Three backslashes and a quote give one backslash and a literal quote.
        current.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          current += '"';
          ++i;
        }
      } else {
        current.append(backslashes, '\\');
      }
      inWord = true;
      continue;
    }
    if (c == '"') {
      // Inside a group, two quotes in a row stand for one literal quote and the group stays open.
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        current += '"';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      inWord = true;
      continue;
    }
    if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) arguments.push_back(current);
      current.clear();
      inWord = false;
      ++i;
      continue;
    }
    current += c;
    inWord = true;
    ++i;
  }
  // An unclosed quote is no error; the text up to the end becomes the last argument.
  if (inWord) arguments.push_back(current);
  return arguments;
}

}  // namespace platform
