/*
 * Handles files for the designer in two ways: through the utility server for texts, existence
 * tests and shell operations, and through system calls for temporary files, byte copies and
 * folders. Failed server calls pass through check, which raises the server's own description;
 * system errors become a RaisedError carrying errno's number and text. Temporary files share one
 * process-wide record: GetTempFile creates and lists them, AddTempFile lists others, and
 * DeleteTempFiles removes them all and then the private folder. Nothing here locks that record, so
 * calls that use it must not overlap.
 */
#include "shell/modFileSystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QApplication>

#include "FGAUTOUTILITYLib.h"
#include "platform/com/bstr.h"
#include "platform/com/errorinfo.h"
#include "platform/shellexec.h"
#include "platform/window.h"
#include "shell/RaisedError.h"
#include "shell/modDebug.h"
#include "shell/modGlobal.h"
#include "shell/modUtility.h"

namespace modFileSystem {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kDesignerError = static_cast<int32_t>(0x80040000u);
constexpr int16_t kOperationCopy = 2, kOperationDelete = 3, kOperationRename = 4;

struct TempFiles {
  std::vector<std::string> listed;
  std::string privateFolder;  // made on first need, removed with the files
};

TempFiles& tempFiles() {
  // A static inside the function is built at first use, so it is ready even for a call made while
  // other globals are still being set up.
  static TempFiles files;
  return files;
}

std::function<std::string()>& tempNameSource() {
  static std::function<std::string()> source;
  return source;
}

// An automation string that keeps embedded NULs.
class WholeBstr {
 public:
  explicit WholeBstr(const std::string& text) {
    const std::u16string wide = platform::utf8ToUtf16(text);
    // The length is given because the file operations pass text with NULs inside, which a plain
    // NUL-terminated copy would cut at the first one.
    bstr_ = SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
  }
  ~WholeBstr() { SysFreeString(bstr_); }
  // A copy would free the same string twice.
  WholeBstr(const WholeBstr&) = delete;
  WholeBstr& operator=(const WholeBstr&) = delete;
  BSTR get() const { return bstr_; }

 private:
  BSTR bstr_ = nullptr;
};

// Raises the utility server's failure with the description it left.
[[noreturn]] void raiseUtilityFailure(HRESULT hr) {
  IErrorInfo* info = nullptr;
  std::string source = "FAUtility";
  std::string description = "Unknown error";
  // The two defaults above stay in place when the server left no error object, or when a getter
  // fails.
  if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text))) description = platform::fromBstr(text);
    SysFreeString(text);
    // Reset after the free, so that a GetSource that fails without writing does not lead to
    // freeing the description again.
    text = nullptr;
    if (SUCCEEDED(info->GetSource(&text)) && text != nullptr) source = platform::fromBstr(text);
    SysFreeString(text);
    info->Release();
  }
  throw RaisedError(hr, source, description);
}

void check(HRESULT hr) {
  if (FAILED(hr)) raiseUtilityFailure(hr);
}

[[noreturn]] void raiseSystemError(int error) { throw RaisedError(error, "modFileSystem", std::strerror(error)); }

std::string randomPart() {
  // A source set through SetTempNameSource replaces the random part completely. If it keeps giving
  // a name that is taken, createTempFile gives up after its 100 attempts.
  if (tempNameSource()) return tempNameSource()();
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[10];
  size_t got = 0;
  // getrandom may be interrupted or deliver fewer bytes than asked, so the loop continues from
  // what it already has.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raiseSystemError(errno);
    got += static_cast<size_t>(n);
  }
  std::string part;
  // The size less one leaves out the literal's closing NUL, which gives 62 characters. A byte of
  // 65 leaves 3 and picks "D".
  for (unsigned char byte : bytes) part += alphabet[byte % (sizeof alphabet - 1)];
  return part;
}

std::string systemTempFolder() {
  std::error_code failed;
  std::string folder = fs::temp_directory_path(failed).string();
  if (failed) raiseSystemError(failed.value());
  // Callers append names directly, so the folder has to end in "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The folder of this process's own temporary files. The system's folder is shared by every user:
// a name there can be taken, or planted as a link, before the designer uses it.
std::string privateTempFolder() {
  TempFiles& files = tempFiles();
  // Later calls reuse the same folder until DeleteTempFiles clears the name.
  if (!files.privateFolder.empty()) return files.privateFolder;
  std::string pattern = systemTempFolder() + "fgDevStudio-XXXXXX";
  // mkdtemp replaces the six X characters in place and creates the folder for this user alone, so
  // the pattern has to be a writable string and holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) raiseSystemError(errno);
  files.privateFolder = pattern + "/";
  return files.privateFolder;
}

// The new file's path; errno set and "" when it cannot be made.
std::string createTempFile(const std::string& prefix, const std::string& extension, const std::string& folder) {
  // A "/" in either part would move the file out of the folder asked for.
  if (prefix.find('/') != std::string::npos || extension.find('/') != std::string::npos) {
    errno = EINVAL;
    return {};
  }
  std::string where = folder.empty() ? privateTempFolder() : folder;
  if (where.back() != '/') where += '/';
  where = GetFullPath(where);
  if (where.back() != '/') where += '/';
  // With prefix "pg" and extension "htm" the name is "pg", the random part and ".htm"; without an
  // extension it ends in ".TMP".
  const std::string suffix = "." + (extension.empty() ? std::string("TMP") : extension);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = where + prefix + randomPart() + suffix;
    // O_EXCL makes the test for a free name and the creation one step, so no other process can
    // slip in between, and an existing file or link is never opened. Mode 0600 keeps the file to
    // its owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a taken name is worth another try; any other error goes back to the caller in errno.
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

int32_t fileOperation(platform::WindowHandle owner, int16_t operation, std::string source, std::string target,
                      bool withTarget, const std::string& progressTitle, int16_t flags) {
  // Both strings are taken by value, so the NULs are added to copies and the caller's text stays
  // as it was.
  AppendNulls(source);
  AppendNulls(target);
  const WholeBstr from(source);
  const WholeBstr to(target);
  VARIANT_BOOL done = VARIANT_FALSE;
  // A delete passes a null target, not an empty string.
  check(modGlobal::gUtility().FileOperation(owner, operation, from.get(), withTarget ? to.get() : nullptr,
                                            progressTitle.c_str(), flags, &done));
  // 0 means the server reported the operation as done and 2 that it did not. CopyFiles and
  // FileRename add 1 for an exception.
  return done == VARIANT_TRUE ? 0 : 2;
}

}  // namespace

// ---- Linux path rules ----

bool IsRelativePath(const std::string& path) { return !path.empty() && path.front() != '/'; }

// "page.htm" is bare; "a/page.htm" and "/page.htm" are not.
bool IsBareName(const std::string& path) { return !path.empty() && path.find('/') == std::string::npos; }

std::string ProgramFolder() {
  std::error_code failed;
  // The link names the running executable, so the result does not depend on the working folder:
  // "/opt/fg/designer" gives "/opt/fg/". If it cannot be read, the working folder stands in.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return "./";
  return program.parent_path().string() + "/";
}

std::string DriveRoot() {
  std::string home;
  // HOME counts only when it is set and not empty; next comes the user's entry in the password
  // database, and last "/".
  if (const char* variable = std::getenv("HOME"); variable != nullptr && *variable != '\0') {
    home = variable;
  } else {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // The entry's strings lie in the local buffer, so the folder is copied into home before that
    // buffer ends.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) home = found->pw_dir;
  }
  if (home.empty()) home = "/";
  if (home.back() != '/') home += '/';
  return home;
}

std::string DefaultApplicationFolder() { return DriveRoot() + "Fieldgate Apps"; }

// ---- Temporary files ----

std::string GetTempFolder() { return privateTempFolder(); }

std::string GetTempFile(const std::string& prefix, const std::string& extension, const std::string& folder) {
  const std::string path = createTempFile(prefix, extension, folder);
  if (path.empty()) {
    // A failure with no extension given comes back as an empty path; with one given it is raised.
    // Callers that leave the extension out have to test the result.
    if (extension.empty()) return {};
    raiseSystemError(errno);
  }
  AddTempFile(path);
  return path;
}

void AddTempFile(const std::string& path) { tempFiles().listed.push_back(path); }

void SetTempNameSource(std::function<std::string()> source) { tempNameSource() = std::move(source); }

void DeleteTempFiles() {
  TempFiles& files = tempFiles();
  // The count is taken once because every turn removes the front entry and the list shrinks. Each
  // file leaves the list whether or not it could be unlinked.
  const size_t count = files.listed.size();
  for (size_t i = 0; i < count; ++i) {
    modDebug::DebugTrace("Deleting temp file : " + files.listed.front());
    ::unlink(files.listed.front().c_str());
    files.listed.erase(files.listed.begin());
  }
  // The folder comes after its files because rmdir removes only an empty one. Clearing the name
  // lets the next request make a new folder.
  if (!files.privateFolder.empty()) {
    ::rmdir(files.privateFolder.c_str());
    files.privateFolder.clear();
  }
}

// ---- Paths and folders ----

std::string GetFullPath(const std::string& path) {
  if (path.empty()) return {};
  std::error_code failed;
  const fs::path full = fs::absolute(path, failed);
  if (failed) raiseSystemError(failed.value());
  // Normalising works on the text alone and needs no existing file: "/a/./b/../c" becomes "/a/c".
  std::string text = full.lexically_normal().string();
  // "a/b/.." normalises to "a/"; a folder keeps its final "/" only where the caller wrote one.
  if (text.size() > 1 && text.back() == '/' && path.back() != '/') text.pop_back();
  return text;
}

std::string GetLongPath(const std::string& path) {
  const WholeBstr given(path);
  BSTR full = nullptr;
  const HRESULT hr = modGlobal::gUtility().GetLongPath(given.get(), &full);
  // Converted and freed before the check, which may throw.
  std::string text = platform::fromBstr(full);
  SysFreeString(full);
  check(hr);
  return text;
}

bool FileExists(const std::string& path) {
  VARIANT_BOOL exists = VARIANT_FALSE;
  check(modGlobal::gUtility().FileExists(path.c_str(), &exists));
  return exists == VARIANT_TRUE;
}

bool DirectoryExists(const std::string& path) {
  const WholeBstr given(path);
  VARIANT_BOOL exists = VARIANT_FALSE;
  check(modGlobal::gUtility().DirectoryExists(given.get(), &exists));
  return exists == VARIANT_TRUE;
}

// Makes only the last folder of the path; a missing parent or an existing folder gives False. The
// process's umask narrows the mode.
bool CreateFolder(const std::string& path) { return !path.empty() && ::mkdir(path.c_str(), 0777) == 0; }

bool IsFolderEmpty(const std::string& path) {
  std::error_code failed;
  for (fs::directory_iterator entry(path, failed), end; !failed && entry != end; entry.increment(failed)) {
    std::error_code ignored;
    // Only regular files count, so a folder that holds nothing but subfolders is empty here. A
    // path that cannot be listed also ends the loop and gives True.
    if (entry->is_regular_file(ignored)) return false;
  }
  return true;
}

bool GetFileText(const std::string& path, std::string& text) {
  const WholeBstr given(path);
  BSTR read = nullptr;
  VARIANT_BOOL done = VARIANT_FALSE;
  const HRESULT hr = modGlobal::gUtility().GetFileText(given.get(), &read, &done);
  // The caller's text is replaced only on success; otherwise it keeps what it held.
  if (SUCCEEDED(hr) && done == VARIANT_TRUE) text = platform::fromBstr(read);
  SysFreeString(read);
  check(hr);
  return done == VARIANT_TRUE;
}

void CopyFileContents(const std::string& source, const std::string& target, std::error_code& failed) {
  failed.clear();
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    failed.assign(errno, std::generic_category());
    return;
  }
  struct stat info {};
  // The source's permission bits are used when the target is created, with 0644 if they cannot be
  // read. A target that already exists keeps its own.
  const mode_t mode = ::fstat(in, &info) == 0 ? (info.st_mode & 07777) : 0644;
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (out < 0) {
    failed.assign(errno, std::generic_category());
    ::close(in);
    return;
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    // A read of 0 bytes is the end of the file, and an empty source ends here in the first round.
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      failed.assign(errno, std::generic_category());
      break;
    }
    // write may take less than it was given: if 1000 of 4096 bytes go out, the next call starts at
    // offset 1000.
    for (ssize_t written = 0; written < got;) {
      const ssize_t put = ::write(out, buffer + written, static_cast<size_t>(got - written));
      if (put < 0) {
        if (errno == EINTR) continue;
        failed.assign(errno, std::generic_category());
        break;
      }
      written += put;
    }
    // The break inside the write loop leaves only that loop, so the error is tested again here to
    // stop reading.
    if (failed) break;
  }
  // Closing can report a write error that came late, so it counts as a failure, but it does not
  // replace an earlier one.
  if (::close(out) != 0 && !failed) failed.assign(errno, std::generic_category());
  ::close(in);
}

bool SaveFileText(const std::string& path, const std::string& text) {
  const WholeBstr given(path);
  const WholeBstr content(text);
  VARIANT_BOOL done = VARIANT_FALSE;
  // A failed call raises; a False answer means the server ran but did not save.
  check(modGlobal::gUtility().SaveFileText(given.get(), content.get(), &done));
  return done == VARIANT_TRUE;
}

// ---- The shell's file operations ----

int32_t CopyFiles(platform::WindowHandle owner, const std::string& source, const std::string& target,
                  const std::string& progressTitle, int16_t flags) {
  try {
    return fileOperation(owner, kOperationCopy, source, target, true, progressTitle, flags);
  } catch (const std::exception&) {
    // No exception leaves this function: the caller tells an error, 1, from an operation that was
    // not done, 2, by the number alone.
    return 1;
  }
}

int32_t FileRename(platform::WindowHandle owner, const std::string& source, const std::string& target,
                   const std::string& progressTitle, int16_t flags) {
  try {
    return fileOperation(owner, kOperationRename, source, target, true, progressTitle, flags);
  } catch (const std::exception& failure) {
    modDebug::DebugTrace(std::string("Unknown exception in FileRename: ") + failure.what());
    return 1;
  }
}

void DeleteFiles(platform::WindowHandle owner, const std::string& files, const std::string& progressTitle,
                 int16_t flags) {
  try {
    fileOperation(owner, kOperationDelete, files, std::string(), false, progressTitle, flags);
  } catch (const std::exception&) {
    // The caller goes on whatever became of the files.
  }
}

// The shell's file operations read names separated by NULs up to an empty one, so the added NULs
// end both the last name and the list.
void AppendNulls(std::string& text) { text.append(3, '\0'); }

// ---- Opening and the command line ----

void OpenURL(const std::string& url, int32_t scheme) {
  static const char* const prefixes[] = {"", "file://", "http://", "ftp://", "telnet://", "mailto://"};
  const std::string prefix = (scheme >= 0 && scheme <= 5) ? prefixes[scheme] : "";
  modDebug::DebugTrace("OpenURL: " + prefix + url);
  platform::ShellExec::Request open;
  open.owner = platform::windowHandle(QApplication::activeWindow());
  open.verb = "open";
  open.file = prefix + url;
  const int32_t answer = platform::ShellExec::execute(open);
  if (!modUtility::IsShellExecuteError(answer)) return;
  // The message shows the url as the caller gave it, without the prefix.
  throw RaisedError(kDesignerError, "modFileSystem", modUtility::ShellExecuteErrorText(answer) + "\r\n[" + url + "]");
}

int32_t GetCommandLineArgs(std::vector<std::string>& arguments) {
  try {
    modDebug::DebugTrace("Getting CommandLine Args...");
    arguments.clear();
    // The kernel gives the command line as one block with a NUL after each argument, so spaces
    // inside an argument survive.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t begin = line.find('\0');  // past the program's own name
    // begin stands on the NUL before the next argument. For "prog", "a", "b" the NULs are at 4, 6
    // and 8: the rounds take "a" and "b", then 9 is no longer below the size of 9 and the loop
    // ends. An empty argument is kept as an empty string.
    while (begin != std::string::npos && begin + 1 < line.size()) {
      const size_t end = line.find('\0', begin + 1);
      arguments.push_back(line.substr(begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1));
      begin = end;
    }
    modDebug::DebugTrace("   ArgC = " + std::to_string(arguments.size()));
    for (size_t i = 0; i < arguments.size(); ++i)
      modDebug::DebugTrace("   ArgV(" + std::to_string(i) + ")=[" + arguments[i] + "]");
    return static_cast<int32_t>(arguments.size());
  } catch (const std::exception& failure) {
    modDebug::DebugTrace(std::string("Exeption in GetCommandLineArgs: ") + failure.what());
    // A failure part way drops the arguments already read, so the list agrees with the count of 0.
    arguments.clear();
    return 0;
  }
}

}  // namespace modFileSystem
