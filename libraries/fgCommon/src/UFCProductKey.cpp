#include "UFCProductKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "ICOErrorHandler.h"
#include "UFCInstallInfo.h"
#include "UFCMachineSetting.h"
#include "UFCUtility.h"
#include "platform/registry.h"

namespace {

using platform::Registry;

constexpr uint32_t kScriptKeyFailed = 80;
constexpr uint32_t kScriptKeyMalformed = 98;
constexpr size_t kKeyBytes = 32;
const char* const kApplicationFolders = "Application Folders";

// Two requests that find the key missing at once must not store two different keys.
std::mutex theKeyCreation;

bool isHexKey(const std::string& text) {
  if (text.size() != 2 * kKeyBytes) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

bool randomHexKey(std::string& out) {
  unsigned char bytes[kKeyBytes];
  const int file = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  size_t done = 0;
  while (done < sizeof bytes) {
    const ssize_t count = ::read(file, bytes + done, sizeof bytes - done);
    if (count <= 0) break;
    done += static_cast<size_t>(count);
  }
  ::close(file);
  if (done != sizeof bytes) return false;
  static const char digits[] = "0123456789abcdef";
  out.clear();
  for (unsigned char byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0x0f];
  }
  return true;
}

std::string folderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash == 0 ? 1 : slash);
}

// Made on first use: a key that another process may read beside ours would let it sign scripts.
enum class KeyRead { found, missing, failed };

KeyRead readKeyFile(const std::string& path, std::string& key) {
  const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return errno == ENOENT ? KeyRead::missing : KeyRead::failed;
  struct stat status {};
  std::string text;
  bool usable = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) == 0 &&
                status.st_uid == ::geteuid();
  char buffer[2 * kKeyBytes + 2];
  while (usable) {
    const ssize_t count = ::read(file, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    text.append(buffer, static_cast<size_t>(count));
    if (text.size() > sizeof buffer) usable = false;
  }
  ::close(file);
  if (!usable) return KeyRead::failed;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  key = text;
  return KeyRead::found;
}

// Exactly one process makes the key; every other one reads the winner's. The key is written in
// full before it appears under its name, so a key file that is there is complete.
KeyRead createKeyFile(const std::string& path, std::string& key) {
  std::string made;
  if (!randomHexKey(made)) return KeyRead::failed;
  const std::string folder = folderOf(path);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::string temporary = path + ".XXXXXX";
  const int file = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (file < 0) return KeyRead::failed;
  const std::string text = made + "\n";
  const bool written = ::fchmod(file, 0600) == 0 && ::write(file, text.data(), text.size()) ==
                                                         static_cast<ssize_t>(text.size()) &&
                       ::fsync(file) == 0;
  ::close(file);
  const int linked = written ? ::link(temporary.c_str(), path.c_str()) : -1;
  const int linkError = errno;
  ::unlink(temporary.c_str());
  if (linked == 0) {
    key = made;
    return KeyRead::found;
  }
  return written && linkError == EEXIST ? KeyRead::missing : KeyRead::failed;
}

}  // namespace

std::string UFCProductKey::getScriptKeyPath() {
  return folderOf(Registry::hiveFile(Registry::Hive::LocalMachine)) + "/script.key";
}


std::string UFCProductKey::getPath() { return UFCInstallInfo::getRegistryBase() + "\\Fieldgate"; }

bool UFCProductKey::getScriptKey(std::string& key, ICOErrorHandler& handler) {
  const std::string path = getScriptKeyPath();
  std::string stored;
  KeyRead read = readKeyFile(path, stored);
  if (read == KeyRead::missing) {
    std::lock_guard<std::mutex> guard(theKeyCreation);
    read = createKeyFile(path, stored);
    if (read == KeyRead::found) {
      // The key once lived in the machine hive, which every local user may read.
      Registry::deleteValue(Registry::Hive::LocalMachine, getPath(), "Script Key");
    }
  }
  // Another process made it first: its key is complete under the name.
  if (read == KeyRead::missing) read = readKeyFile(path, stored);
  if (read != KeyRead::found) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, kScriptKeyFailed, path.c_str());
    return false;
  }
  if (!isHexKey(stored)) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, kScriptKeyMalformed, path.c_str());
    return false;
  }
  key = stored;
  return true;
}

namespace {

struct ApplicationFolders {
  bool set = false;
  std::vector<std::string> folders;
};

ApplicationFolders readApplicationFolders() {
  ApplicationFolders read;
  const int32_t status = Registry::queryMultiString(Registry::Hive::LocalMachine, UFCProductKey::getPath(),
                                                    kApplicationFolders, read.folders);
  read.set = status != Registry::FileNotFound;
  // A value that cannot be read restricts to nothing rather than to everything.
  if (status != Registry::Success) read.folders.clear();
  return read;
}

}  // namespace

bool UFCProductKey::getApplicationFolders(std::vector<std::string>& folders) {
  // Asked on every request.
  static auto* const kept =
      new UFCMachineSetting<ApplicationFolders, ApplicationFolders (*)()>(&readApplicationFolders);
  ApplicationFolders read = kept->get();
  if (!read.set) return false;
  folders = std::move(read.folders);
  return true;
}
