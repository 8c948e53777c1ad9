// Hives live in text files (see hive.cpp for the format). Each operation reads the file afresh, so
// every process sees the others' changes. A change takes an exclusive flock on "<hive>.lock",
// reads the file again, applies the change and replaces the file by a fully written and synced
// temporary in the same folder, so readers see either the old or the new hive, never a part.
#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "hive.h"
#include "platform/module.h"
#include "platform/syserr.h"

namespace platform {

namespace {

using hive::Key;

struct HiveLocation {
  std::string folder;
  std::string file;
  mode_t folderMode;
  mode_t fileMode;
};

std::string machineFolder() {
  const char* folder = std::getenv("FIELDGATE_REGISTRY_DIR");
  if (folder != nullptr && *folder != '\0') return folder;
  // A function of internal linkage: its address is always the one inside this library.
  return moduleFolder(reinterpret_cast<const void*>(&machineFolder)) + "../registry";
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_dir != nullptr)
    return found->pw_dir;
  return ".";
}

std::string userFolder() {
  // Only an absolute XDG_CONFIG_HOME counts; a relative one would move with the working folder.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/fieldgate";
  return homeFolder() + "/.config/fieldgate";
}

std::string inFolder(const std::string& folder, const char* file) {
  if (!folder.empty() && folder.back() == '/') return folder + file;
  return folder + "/" + file;
}

HiveLocation locate(Registry::Hive hive) {
  switch (hive) {
    case Registry::Hive::CurrentUser: {
      const std::string folder = userFolder();
      return {folder, inFolder(folder, "user.reg"), 0700, 0600};
    }
    case Registry::Hive::ClassesRoot: {
      const std::string folder = machineFolder();
      return {folder, inFolder(folder, "classes.reg"), 0755, 0644};
    }
    case Registry::Hive::LocalMachine:
    default: {
      const std::string folder = machineFolder();
      return {folder, inFolder(folder, "machine.reg"), 0755, 0644};
    }
  }
}

int32_t failFromErrno() {
  const int error = setLastErrorFromErrno();
  if (error == EACCES || error == EPERM || error == EROFS) return Registry::AccessDenied;
  return Registry::GeneralFailure;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and says whether the close went well (a late write error shows up here).
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool lockFile(int fd, int operation) {
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

int32_t makeFolders(const std::string& folder, mode_t mode) {
  struct stat status {};
  if (stat(folder.c_str(), &status) == 0) return Registry::Success;
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return failFromErrno();
    if (slash == std::string::npos) return Registry::Success;
  }
}

// A missing file is an empty hive.
int32_t readFile(const std::string& path, std::string& text) {
  text.clear();
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return errno == ENOENT ? Registry::Success : failFromErrno();
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(file.get(), buffer, sizeof buffer);
    if (count == 0) return Registry::Success;
    if (count < 0) {
      if (errno == EINTR) continue;
      return failFromErrno();
    }
    text.append(buffer, static_cast<size_t>(count));
  }
}

int32_t loadHive(const std::string& path, Key& root) {
  std::string text;
  const int32_t status = readFile(path, text);
  if (status != Registry::Success) return status;
  size_t badLine = 0;
  if (hive::parse(text, root, badLine)) return Registry::Success;
  setLastError(EILSEQ);
  return Registry::InvalidData;
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t count = write(fd, text.data() + done, text.size() - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(count);
  }
  return true;
}

int32_t storeHive(const HiveLocation& where, const Key& root) {
  mode_t mode = where.fileMode;
  struct stat existing {};
  if (stat(where.file.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  std::string temporary = where.file + ".XXXXXX";
  FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
  if (!file.valid()) return failFromErrno();
  const std::string text = hive::serialize(root);
  if (fchmod(file.get(), mode) != 0 || !writeAll(file.get(), text) || fsync(file.get()) != 0 || !file.close() ||
      rename(temporary.c_str(), where.file.c_str()) != 0) {
    const int32_t status = failFromErrno();
    unlink(temporary.c_str());
    return status;
  }
  // The rename itself must reach the disk too.
  FileDescriptor folder(open(where.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) fsync(folder.get());
  return Registry::Success;
}

template <typename Read>
int32_t readHive(Registry::Hive hive, Read read) {
  const HiveLocation where = locate(hive);
  // Without a lock file nobody has written yet, or the folder is not ours to write: the rename on
  // every write keeps an unlocked read whole all the same.
  FileDescriptor lock(open((where.file + ".lock").c_str(), O_RDONLY | O_CLOEXEC));
  if (lock.valid() && !lockFile(lock.get(), LOCK_SH)) return failFromErrno();
  Key root;
  const int32_t status = loadHive(where.file, root);
  if (status != Registry::Success) return status;
  return read(root);
}

// change(root, changed) edits the hive and sets changed when the file must be rewritten.
template <typename Change>
int32_t changeHive(Registry::Hive hive, Change change) {
  const HiveLocation where = locate(hive);
  int32_t status = makeFolders(where.folder, where.folderMode);
  if (status != Registry::Success) return status;
  FileDescriptor lock(open((where.file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, where.fileMode));
  if (!lock.valid() || !lockFile(lock.get(), LOCK_EX)) return failFromErrno();
  Key root;
  // A damaged hive is left alone for a person to mend: rewriting it would lose what it holds.
  status = loadHive(where.file, root);
  if (status != Registry::Success) return status;
  bool changed = false;
  status = change(root, changed);
  if (status != Registry::Success || !changed) return status;
  return storeHive(where, root);
}

template <typename Read>
int32_t readKey(Registry::Hive hive, const std::string& path, Read read) {
  std::vector<std::string> names;
  if (!hive::splitPath(path, names)) return Registry::FileNotFound;
  return readHive(hive, [&](Key& root) {
    Key* key = hive::find(root, names);
    return key == nullptr ? Registry::FileNotFound : read(*key);
  });
}

int32_t readValue(Registry::Hive hive, const std::string& path, const std::string& name, Registry::Value& out) {
  return readKey(hive, path, [&](Key& key) {
    const hive::NamedValue* entry = key.findValue(name);
    if (entry == nullptr) return Registry::FileNotFound;
    out = entry->value;
    return Registry::Success;
  });
}

}  // namespace

std::string Registry::hiveFile(Hive hive) { return locate(hive).file; }

int32_t Registry::keyExists(Hive hive, const std::string& path) {
  return readKey(hive, path, [](Key&) { return Success; });
}

int32_t Registry::createKey(Hive hive, const std::string& path) {
  std::vector<std::string> names;
  if (!hive::splitPath(path, names)) return InvalidParameter;
  return changeHive(hive, [&](Key& root, bool& changed) {
    changed = hive::find(root, names) == nullptr;
    hive::create(root, names);
    return Success;
  });
}

int32_t Registry::deleteKey(Hive hive, const std::string& path) {
  std::vector<std::string> names;
  if (!hive::splitPath(path, names) || names.empty()) return InvalidParameter;
  const std::string last = names.back();
  names.pop_back();
  return changeHive(hive, [&](Key& root, bool& changed) {
    Key* parent = hive::find(root, names);
    if (parent == nullptr || parent->subkeys.erase(last) == 0) return FileNotFound;
    changed = true;
    return Success;
  });
}

int32_t Registry::queryValue(Hive hive, const std::string& path, const std::string& name, Value& out) {
  return readValue(hive, path, name, out);
}

int32_t Registry::setValue(Hive hive, const std::string& path, const std::string& name, const Value& value) {
  std::vector<std::string> names;
  if (!hive::splitPath(path, names)) return InvalidParameter;
  return changeHive(hive, [&](Key& root, bool& changed) {
    hive::create(root, names).setValue(name, value);
    changed = true;
    return Success;
  });
}

int32_t Registry::deleteValue(Hive hive, const std::string& path, const std::string& name) {
  std::vector<std::string> names;
  if (!hive::splitPath(path, names)) return FileNotFound;
  return changeHive(hive, [&](Key& root, bool& changed) {
    Key* key = hive::find(root, names);
    if (key == nullptr || !key->eraseValue(name)) return FileNotFound;
    changed = true;
    return Success;
  });
}

int32_t Registry::enumKey(Hive hive, const std::string& path, uint32_t index, std::string& name) {
  return readKey(hive, path, [&](Key& key) {
    if (index >= key.subkeys.size()) return NoMoreItems;
    auto it = key.subkeys.begin();
    std::advance(it, index);
    name = it->second->name;
    return Success;
  });
}

int32_t Registry::enumValue(Hive hive, const std::string& path, uint32_t index, std::string& name, Value& value) {
  return readKey(hive, path, [&](Key& key) {
    if (index >= key.values.size()) return NoMoreItems;
    name = key.values[index].name;
    value = key.values[index].value;
    return Success;
  });
}

int32_t Registry::subKeys(Hive hive, const std::string& path, std::vector<std::string>& names) {
  return readKey(hive, path, [&](Key& key) {
    names.clear();
    for (const auto& [unused, child] : key.subkeys) names.push_back(child->name);
    return Success;
  });
}

int32_t Registry::queryString(Hive hive, const std::string& path, const std::string& name, std::string& out) {
  Value value;
  const int32_t status = readValue(hive, path, name, value);
  if (status != Success) return status;
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return InvalidData;
  // Text stored with its terminator (or anything after one) ends at the first NUL.
  std::string text(value.data.begin(), value.data.end());
  out = text.substr(0, text.find('\0'));
  return Success;
}

int32_t Registry::queryDword(Hive hive, const std::string& path, const std::string& name, uint32_t& out) {
  Value value;
  const int32_t status = readValue(hive, path, name, value);
  if (status != Success) return status;
  if ((value.type != REG_DWORD && value.type != REG_DWORD_BIG_ENDIAN) || value.data.size() != 4) return InvalidData;
  const bool bigEndian = value.type == REG_DWORD_BIG_ENDIAN;
  uint32_t number = 0;
  for (size_t i = 0; i < 4; ++i) number = (number << 8) | value.data[bigEndian ? i : 3 - i];
  out = number;
  return Success;
}

int32_t Registry::queryMultiString(Hive hive, const std::string& path, const std::string& name,
                                   std::vector<std::string>& out) {
  Value value;
  const int32_t status = readValue(hive, path, name, value);
  if (status != Success) return status;
  if (value.type != REG_MULTI_SZ) return InvalidData;
  std::vector<std::string> strings;
  const std::string text(value.data.begin(), value.data.end());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    strings.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  out = std::move(strings);
  return Success;
}

int32_t Registry::setString(Hive hive, const std::string& path, const std::string& name, const std::string& text,
                            uint32_t type) {
  if (type != REG_SZ && type != REG_EXPAND_SZ) return InvalidParameter;
  return setValue(hive, path, name, Value{type, std::vector<uint8_t>(text.begin(), text.end())});
}

int32_t Registry::setDword(Hive hive, const std::string& path, const std::string& name, uint32_t value) {
  Value stored{REG_DWORD, std::vector<uint8_t>(4)};
  for (size_t i = 0; i < 4; ++i) stored.data[i] = static_cast<uint8_t>(value >> (8 * i));
  return setValue(hive, path, name, stored);
}

int32_t Registry::setMultiString(Hive hive, const std::string& path, const std::string& name,
                                 const std::vector<std::string>& strings) {
  Value value{REG_MULTI_SZ, {}};
  for (const std::string& text : strings) {
    // A NUL inside one string would split it in two on the way back.
    if (text.find('\0') != std::string::npos) return InvalidParameter;
    value.data.insert(value.data.end(), text.begin(), text.end());
    value.data.push_back(0);
  }
  return setValue(hive, path, name, value);
}

}  // namespace platform
