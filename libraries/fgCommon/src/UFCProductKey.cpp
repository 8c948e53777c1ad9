#include "UFCProductKey.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "ICOErrorHandler.h"
#include "UFCInstallInfo.h"
#include "UFCUtility.h"
#include "platform/registry.h"

namespace {

using platform::Registry;

constexpr uint32_t kScriptKeyFailed = 80;
constexpr size_t kKeyBytes = 32;
const char* const kScriptKey = "Script Key";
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

int32_t queryKey(const std::string& path, std::string& key) {
  return Registry::queryString(Registry::Hive::LocalMachine, path, kScriptKey, key);
}

}  // namespace

std::string UFCProductKey::getPath() { return UFCInstallInfo::getRegistryBase() + "\\Fieldgate"; }

bool UFCProductKey::getScriptKey(std::string& key, ICOErrorHandler& handler) {
  const std::string path = getPath();
  std::string stored;
  int32_t status = queryKey(path, stored);
  if (status == Registry::FileNotFound) {
    std::lock_guard<std::mutex> guard(theKeyCreation);
    status = queryKey(path, stored);
    if (status == Registry::FileNotFound) {
      std::string made;
      if (randomHexKey(made) &&
          Registry::setString(Registry::Hive::LocalMachine, path, kScriptKey, made) == Registry::Success) {
        stored = made;
        status = Registry::Success;
      }
    }
  }
  if (status != Registry::Success || !isHexKey(stored)) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, kScriptKeyFailed, path.c_str());
    return false;
  }
  key = stored;
  return true;
}

bool UFCProductKey::getApplicationFolders(std::vector<std::string>& folders) {
  std::vector<std::string> values;
  const int32_t status =
      Registry::queryMultiString(Registry::Hive::LocalMachine, getPath(), kApplicationFolders, values);
  if (status == Registry::FileNotFound) return false;
  // A value that cannot be read restricts to nothing rather than to everything.
  if (status == Registry::Success) folders = values;
  return true;
}
