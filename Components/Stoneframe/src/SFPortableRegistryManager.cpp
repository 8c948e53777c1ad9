/*
 * Keeps string and 32-bit integer values in one store file, found through a B-tree keyed by a sum
 * of the full path. createKey only sets the root and subkey in memory, and later calls build
 * root\subKey\name from them. The value operations pass through runOperation, which opens and
 * locks the store, runs the body and closes it again; the export does these steps itself. Helpers
 * such as findItem, storeValue and removeValue need the store to be open already. The names list
 * outlives a call, because enumValues walks it over several calls.
 */
#include "SFPortableRegistryManager.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "SFBlockFile.h"
#include "ExGeneric.h"
#include "SFCrc32.h"
#include "SFDiskBTree.h"
#include "SFPortableRegistryLock.h"
#include "SFRaise.h"

namespace {

constexpr const char* kSource = "SFPortableRegistryManager";
constexpr int kLockAttempts = 60;
std::atomic<int64_t> lockPauseMs{999};

// The cast to unsigned char is needed because toupper is undefined for negative char values.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool sameText(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// Folding case first lets Root\App\Size and root\app\SIZE reach the same entry. The sum is laid
// out lowest byte first, so 0x12345678 gives 78 56 34 12. Changing either step would make existing
// entries unfindable.
SFDiskBTree::Key indexKey(const std::string& path) {
  std::string folded = upper(path);
  uint32_t crc = SFCrc32::crc32(0, reinterpret_cast<const unsigned char*>(folded.data()),
                                 static_cast<unsigned>(folded.size()));
  return {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
          static_cast<uint8_t>(crc >> 24)};
}

// Lowest byte first on every machine: 258 is written as 02 01 00 00. getWord reads the same order.
void putWord(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

uint32_t getWord(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
  return value;
}

// The store's path, and the lock file beside it: a ".reg" extension becomes ".lok".
std::string storePath() {
  const char* env = std::getenv("KES_SF_REGISTRY");
  return env ? env : "./SFPortableRegistry.reg";
}

// "a.reg" gives "a.lok" and "a.dat" gives "a.dat.lok". A path that is just ".reg" is not longer
// than the extension, so it gives ".reg.lok".
std::string lockPathOf(const std::string& store) {
  const std::string ext = ".reg";
  if (store.size() > ext.size() && store.compare(store.size() - ext.size(), ext.size(), ext) == 0)
    return store.substr(0, store.size() - ext.size()) + ".lok";
  return store + ".lok";
}

// Puts a backslash before each backslash and quote, so the text can stand between quotes in the
// export.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

namespace sfportableregistry {

std::chrono::milliseconds lockPause() { return std::chrono::milliseconds(lockPauseMs.load()); }
void setLockPause(std::chrono::milliseconds pause) { lockPauseMs = pause.count(); }

}  // namespace sfportableregistry

SFPortableRegistryItem::SFPortableRegistryItem(const std::string& itemName, const std::string& text)
    : name(itemName), type(typeString), value(text) {}

// Numbers are kept as decimal text, which getLong parses again; only the type tells them from
// strings.
SFPortableRegistryItem::SFPortableRegistryItem(const std::string& itemName, int32_t number)
    : name(itemName), type(typeLong), value(std::to_string(number)) {}

// Text that does not begin with a number leaves the result at 0.
int32_t SFPortableRegistryItem::getLong() const {
  int number = 0;
  std::sscanf(value.c_str(), "%d", &number);
  return number;
}

// The fixed fields take 13 bytes: mark, name length, type and value length. With 16 allowed and
// rounding up to even, a 10-byte name and 3-byte value give 29, then 30. The result must never
// fall below the real length, or the resize in writeItem would cut the value.
size_t SFPortableRegistryItem::storeSize() const {
  size_t size = name.size() + value.size() + 16;
  return (size + 1) & ~static_cast<size_t>(1);
}

SFPortableRegistryManager::SFPortableRegistryManager() {
  long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no figure for the size, hence the fallback.
  std::vector<char> buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int status = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
  if (!found) {
    // A user id without an entry gives status 0 and no result, so ENOENT stands in. errno is set
    // because systemText reads it.
    errno = status ? status : ENOENT;
    sfraise::generic(sfraise::systemText(), errno, kSource, 100);
  }
  userName = entry.pw_name;
  // A lock file that cannot be opened is not an error yet: openRegistry tries again and raises
  // then.
  openLockFile(lockPathOf(storePath()));
}

SFPortableRegistryManager::~SFPortableRegistryManager() {
  if (lockFd >= 0) ::close(lockFd);
}

// Leaves lockFd negative on failure, which openRegistry and the destructor test for. O_CLOEXEC
// keeps the descriptor, and any lock on it, from passing to a program the process executes.
void SFPortableRegistryManager::openLockFile(const std::string& lockPath) {
  if (lockFd >= 0) ::close(lockFd);
  lockFilePath = lockPath;
  lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

void SFPortableRegistryManager::createKey(const char* newKey, const char* newSubKey) {
  key = newKey ? newKey : "";
  subKey = newSubKey ? newSubKey : "";
}

// The current user's root is stored under the user's name, as "<user1>", so several users can
// share one store without meeting each other's values.
std::string SFPortableRegistryManager::getRootPrefix() const {
  return key == "HKEY_CURRENT_USER" ? "<" + userName + ">" : key;
}

// With HKEY_CURRENT_USER, App\Ui and Width this gives <user1>\App\Ui\Width. A null name gives a
// path that ends in a backslash.
std::string SFPortableRegistryManager::valuePath(const char* name) const {
  return getRootPrefix() + "\\" + subKey + "\\" + (name ? name : "");
}

// Open-file-description locks: two objects of one process exclude each other as two processes do.
bool SFPortableRegistryManager::lockFile() {
  // Zeroing matters: open-file-description locks require l_pid to be 0.
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 10;
  // The pause comes before each attempt but the first, so 60 attempts at 999 ms wait about 59
  // seconds in all. Any fcntl failure is retried, not just a lock held elsewhere.
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(sfportableregistry::lockPause());
    if (fcntl(lockFd, F_OFD_SETLK, &range) == 0) return true;
  }
  return false;
}

bool SFPortableRegistryManager::unlockFile() {
  // The range must match the one in lockFile, or part of the lock would stay.
  struct flock range {};
  range.l_type = F_UNLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 10;
  return fcntl(lockFd, F_OFD_SETLK, &range) == 0;
}

void SFPortableRegistryManager::openRegistry() {
  // A set fileManager means the store is open and locked, so there is nothing to do.
  if (fileManager) return;
  std::string path = storePath();
  // The environment may name another store than at construction, and the lock must belong to the
  // store being opened.
  if (lockPathOf(path) != lockFilePath || lockFd < 0) openLockFile(lockPathOf(path));
  if (lockFd < 0) sfraise::file(sfraise::systemText(), errno, kSource, 823);
  lockTimedOut = false;
  if (!lockFile()) {
    // The flag makes closeRegistry raise the timeout again. So runOperation passes a lock timeout
    // on to its caller, while a store that fails to open normally reads as false.
    lockTimedOut = true;
    sfraise::generic("Read Lock failed.", 0, kSource, 955);
  }
  locked = true;
  auto file = std::make_unique<SFBlockFile>();
  try {
    if (!file->open(path)) sfraise::file(sfraise::systemText(), errno, kSource, 854);
    // The tree is built on the file, so cleanup drops the tree first. fileManager is set last,
    // once nothing more can fail.
    tree = std::make_unique<SFDiskBTree>(*file);
    fileManager = std::move(file);
  } catch (const SFStoreError& error) {
    // Everything is undone before the raise, because generic does not return.
    tree.reset();
    file.reset();
    unlockFile();
    locked = false;
    sfraise::generic(error.what(), 0, kSource, 866);
  } catch (...) {
    tree.reset();
    file.reset();
    // If the unlock fails, locked stays true and closeRegistry tries again.
    if (locked && unlockFile()) locked = false;
    throw;
  }
}

// Runs after every operation that opened the store, whether it succeeded or not. What a failed
// operation changed only in memory is dropped, so the file keeps its last sound state.
void SFPortableRegistryManager::closeRegistry(bool keepChanges) {
  // A failed flush is swallowed so that the unlock below still happens. storeValue and removeValue
  // have flushed by then through flushStore, where a failure still fails the operation.
  try {
    if (tree && keepChanges) tree->flush();
    tree.reset();
    if (fileManager && keepChanges) fileManager->flush();
  } catch (...) {
  }
  tree.reset();
  fileManager.reset();
  // Copied and cleared first, since both raises below leave the function at once.
  bool timedOut = lockTimedOut;
  lockTimedOut = false;
  if (locked) {
    // The unlock gets a second try; if that fails too, locked stays true and the error is raised.
    if (unlockFile() || unlockFile()) {
      locked = false;
      return;
    }
    sfraise::generic("Read Lock failed.", 0, kSource, 955);
  }
  if (timedOut) sfraise::generic("Read Lock failed.", 0, kSource, 955);
}

// Every operation but the export runs here: it opens the store, and closes it whatever the body
// did, keeping the changes only when the body ran through. A failure reads as false; a raised
// error is reported first.
template <typename Body>
bool SFPortableRegistryManager::runOperation(const char* operation, int32_t line, Body&& body) {
  bool result = false;
  try {
    // Inside the try, so a failed open goes through the same reporting and closing as a failed
    // body.
    openRegistry();
    result = body();
  } catch (ExGeneric* e) {
    sfraise::stop(e, kSource, line, operation);
    closeRegistry(false);
    return false;
  } catch (...) {
    closeRegistry(false);
    return false;
  }
  // Outside the try, so a failed unlock reaches the caller as an exception instead of reading as
  // false. A body that returned false also ends here.
  closeRegistry();
  return result;
}

// The tree goes first, so that whatever it writes to the file is covered by the file's own flush.
void SFPortableRegistryManager::flushStore() {
  tree->flush();
  fileManager->flush();
}

// A record is ':', name length, name, type, value length and value, with 4-byte numbers. For a
// 3-byte name the name starts at offset + 5, the type at + 8, the value length at + 12 and the
// value at + 16. A negative offset, or one where nothing can be read, gives a default item instead
// of an error.
SFPortableRegistryItem SFPortableRegistryManager::readItem(int32_t offset) {
  SFPortableRegistryItem item;
  uint8_t mark = 0;
  if (offset < 0 || fileManager->readSome(offset, &mark, 1) == 0) return item;
  if (mark != ':') throw SFStoreError("record is not valid");
  uint8_t word[4];
  fileManager->read(offset + 1, word, 4);
  uint32_t nameLength = getWord(word);
  int64_t at = static_cast<int64_t>(offset) + 5;
  // Checked before the string is made, so a damaged length cannot demand a huge allocation.
  if (nameLength > static_cast<uint32_t>(fileManager->allocatedEnd())) throw SFStoreError("record is not valid");
  std::string name(nameLength, '\0');
  fileManager->read(at, name.data(), nameLength);
  at += nameLength;
  fileManager->read(at, word, 4);
  int32_t type = static_cast<int32_t>(getWord(word));
  fileManager->read(at + 4, word, 4);
  uint32_t valueLength = getWord(word);
  if (valueLength > static_cast<uint32_t>(fileManager->allocatedEnd())) throw SFStoreError("record is not valid");
  std::string value(valueLength, '\0');
  fileManager->read(at + 8, value.data(), valueLength);
  item.name = std::move(name);
  item.type = type;
  item.value = std::move(value);
  return item;
}

// Builds the whole record in memory and writes it to a newly allocated block. The caller must put
// the returned offset in the index, or the record cannot be found.
int32_t SFPortableRegistryManager::writeItem(const SFPortableRegistryItem& item) {
  std::string record;
  record.push_back(':');
  putWord(record, static_cast<uint32_t>(item.name.size()));
  record += item.name;
  putWord(record, static_cast<uint32_t>(item.type));
  putWord(record, static_cast<uint32_t>(item.value.size()));
  record += item.value;
  // Fills the record with zero bytes up to storeSize; readItem goes by the stored lengths and
  // never looks at them.
  record.resize(item.storeSize(), '\0');
  int32_t offset = fileManager->allocate(static_cast<uint32_t>(record.size()));
  fileManager->write(offset, record.data(), record.size());
  return offset;
}

// The index is keyed by a 32-bit sum of the path: an entry counts only when its record carries
// the same path, so a path that happens to share the sum never reads another's value.
bool SFPortableRegistryManager::findItem(const std::string& path, int32_t& offset, SFPortableRegistryItem& item) {
  // offset and item may be filled even when the result is false, with the record of another path,
  // so callers may use them only after true.
  if (!tree->find(indexKey(path), offset)) return false;
  item = readItem(offset);
  return sameText(item.name, path);
}

bool SFPortableRegistryManager::storeValue(const SFPortableRegistryItem& item) {
  SFDiskBTree::Key indexed = indexKey(item.name);
  int32_t oldOffset = -1;
  // An entry under this sum is either an older value of the same path, which is replaced, or
  // another path's, which raises an error rather than being overwritten.
  if (tree->find(indexed, oldOffset)) {
    SFPortableRegistryItem old = readItem(oldOffset);
    if (!sameText(old.name, item.name))
      sfraise::generic("The value " + item.name + " cannot be stored: its index key is taken by " + old.name + ".",
                       0, kSource, __LINE__);
  }
  // The new record is written before the old one is given up, so a failed write keeps the old.
  int32_t offset = writeItem(item);
  // -1 means the path is new. Otherwise the index moves to the new record before the old block is
  // freed, so it never points at free space.
  if (oldOffset != -1) {
    tree->replace(indexed, offset);
    fileManager->deallocate(oldOffset);
  } else {
    tree->insert(indexed, offset);
  }
  flushStore();
  return true;
}

bool SFPortableRegistryManager::getValue(const char* name, int32_t& value) {
  return runOperation("SFPortableRegistryManager", __LINE__, [&] {
    int32_t offset;
    SFPortableRegistryItem item;
    // A value of the other type counts as missing, and the caller's variable stays untouched.
    if (!findItem(valuePath(name), offset, item) || item.type != SFPortableRegistryItem::typeLong) return false;
    value = item.getLong();
    return true;
  });
}

// Booleans are read from integer values: 0 is false and any other number is true.
bool SFPortableRegistryManager::getValue(const char* name, bool& value) {
  int32_t number = 0;
  if (!getValue(name, number)) return false;
  value = number != 0;
  return true;
}

bool SFPortableRegistryManager::getValue(const char* name, std::string& value) {
  return runOperation("SFPortableRegistryManager", __LINE__, [&] {
    int32_t offset;
    SFPortableRegistryItem item;
    if (!findItem(valuePath(name), offset, item) || item.type != SFPortableRegistryItem::typeString) return false;
    value = item.value;
    return true;
  });
}

bool SFPortableRegistryManager::setValue(const char* name, int32_t value) {
  return runOperation("SFPortableRegistryManager", __LINE__,
                      [&] { return storeValue(SFPortableRegistryItem(valuePath(name), value)); });
}

bool SFPortableRegistryManager::setValue(const char* name, const char* text) {
  return runOperation("SFPortableRegistryManager", __LINE__, [&] {
    // A null text stores an empty string; it does not remove the value.
    return storeValue(SFPortableRegistryItem(valuePath(name), std::string(text ? text : "")));
  });
}

// Expects an open store, so that deleteKey can remove many values under one lock. The index entry
// goes before the block is freed, so it never leads to a freed record.
bool SFPortableRegistryManager::removeValue(const char* name) {
  int32_t offset;
  SFPortableRegistryItem item;
  std::string path = valuePath(name);
  if (!findItem(path, offset, item)) return false;
  tree->remove(indexKey(path));
  fileManager->deallocate(offset);
  flushStore();
  return true;
}

bool SFPortableRegistryManager::deleteValue(const char* name) {
  return runOperation("SFPortableRegistryManager", __LINE__, [&] { return removeValue(name); });
}

// <user1>\App\Ui\Width splits into <user1>, App\Ui and Width. With a single backslash keyPath is
// empty; with none the whole text is the root.
void SFPortableRegistryManager::splitPath(const std::string& path, std::string& root, std::string& keyPath,
                                          std::string& valueName) {
  size_t first = path.find('\\');
  size_t last = path.rfind('\\');
  if (first == std::string::npos) {
    root = path;
    keyPath.clear();
    valueName.clear();
    return;
  }
  root = path.substr(0, first);
  valueName = path.substr(last + 1);
  keyPath = first == last ? std::string() : path.substr(first + 1, last - first - 1);
}

// Roots not in angle brackets are visible to everyone, a bracketed one only to its own user. An
// empty root is hidden.
bool SFPortableRegistryManager::isUserVisible(const std::string& root) const {
  if (!root.empty() && root[0] != '<') return true;
  return root == "<" + userName + ">";
}

// byKey takes only values directly under the current key, since the whole keyPath must match: for
// App, a value in App\Ui is left out. The other selection ignores the current key.
void SFPortableRegistryManager::collectNames(Selection selection) {
  names.clear();
  std::string prefix = getRootPrefix();
  tree->traverse([&](const SFDiskBTree::Key&, int32_t offset) {
    if (offset == -1) return;
    SFPortableRegistryItem item = readItem(offset);
    std::string root, keyPath, valueName;
    splitPath(item.name, root, keyPath, valueName);
    bool keep = selection == Selection::byKey ? sameText(root, prefix) && sameText(keyPath, subKey)
                                              : isUserVisible(root);
    if (!keep) return;
    // Upper case makes the sort independent of case. The paths still work in findItem, which folds
    // case, and the stored spelling comes back from the record.
    names.push_back(upper(item.name));
  });
  std::sort(names.begin(), names.end());
}

// The caller starts with *index at 0 and repeats until false. The list is taken at 0 and reused,
// but the store is locked only during each call, so a listed value may be gone when its turn
// comes.
bool SFPortableRegistryManager::enumValues(int32_t* index, std::string& name,
                                           SFPortableRegistryItem::registrytype* type, unsigned char* data,
                                           uint32_t* size) {
  return runOperation("SFPortableRegistryManager", __LINE__, [&] {
    if (!index) return false;
    if (*index == 0) {
      collectNames(Selection::byKey);
      if (names.empty()) return false;
    }
    if (*index < 0 || static_cast<size_t>(*index) >= names.size()) return false;
    std::string path = names[static_cast<size_t>(*index)];
    // Moves on before the value is read, so a call that fails on a missing value or a small buffer
    // still advances.
    ++*index;
    int32_t offset;
    SFPortableRegistryItem item;
    if (!findItem(path, offset, item)) return false;
    std::string root, keyPath, valueName;
    splitPath(item.name, root, keyPath, valueName);
    name = valueName;
    if (type) *type = static_cast<SFPortableRegistryItem::registrytype>(item.type);
    // Without a data buffer the caller gets just the name and type.
    if (!data) return true;
    if (!size) return false;
    if (item.type == SFPortableRegistryItem::typeString) {
      // *size is the buffer's room on entry and the bytes copied on return. No terminating zero is
      // added.
      if (*size < item.value.size()) return false;
      std::memcpy(data, item.value.data(), item.value.size());
      *size = static_cast<uint32_t>(item.value.size());
      return true;
    }
    if (item.type == SFPortableRegistryItem::typeLong) {
      if (*size < 4) return false;
      uint32_t number = static_cast<uint32_t>(item.getLong());
      // Lowest byte first, so 258 arrives as 2, 1, 0, 0.
      for (int i = 0; i < 4; ++i) data[i] = static_cast<unsigned char>(number >> (8 * i));
      *size = 4;
      return true;
    }
    return false;
  });
}

bool SFPortableRegistryManager::deleteKey() {
  // The listing is dropped whichever way the operation ends.
  struct DropNames {
    std::vector<std::string>& names;
    ~DropNames() { names.clear(); }
  } dropNames{names};
  return runOperation("SFPortableRegistryManager::deleteKey", __LINE__, [&] {
    collectNames(Selection::byKey);
    std::vector<std::string> listed;
    // Takes the list over and leaves names empty, so no later enumeration continues on removed
    // values.
    listed.swap(names);
    for (const std::string& path : listed) {
      std::string root, keyPath, valueName;
      splitPath(path, root, keyPath, valueName);
      // removeValue builds its path from the current key, so that is set from each listed path. A
      // root such as <USER1> passes through getRootPrefix unchanged.
      createKey(root.c_str(), keyPath.c_str());
      removeValue(valueName.c_str());
    }
    // A key without values also counts as deleted. Values in deeper subkeys are not touched.
    return true;
  });
}

// The user's name is dropped here; collectNames has already left out other users' roots.
std::string SFPortableRegistryManager::exportRootName(const std::string& root) const {
  return !root.empty() && root[0] == '<' ? "HKEY_CURRENT_USER" : root;
}

// Writes the visible values as registry text, to stdout when out is null. Errors are raised to the
// caller, unlike in the other operations. The current key is cleared, so createKey must be called
// before further value calls.
void SFPortableRegistryManager::exportRegistry(FILE* out, const char*, const char*, const char*) {
  try {
    openRegistry();
  } catch (...) {
    closeRegistry(false);
    throw;
  }
  createKey("", "");
  output = out ? out : stdout;
  try {
    if (std::fputs("REGEDIT4\n", output) < 0) throw SFStoreError("export write failed");
    collectNames(Selection::byUser);
    std::string previous;
    for (const std::string& path : names) {
      int32_t offset;
      SFPortableRegistryItem item;
      if (!findItem(path, offset, item)) continue;
      std::string root, keyPath, valueName;
      splitPath(item.name, root, keyPath, valueName);
      std::string current = root + "\\" + keyPath;
      // A heading is written whenever the key changes. Sorted paths R\K\A, R\K\S\X, R\K\T give
      // [R\K], [R\K\S] and [R\K] again. previous starts empty and current holds at least a
      // backslash, so the first value gets a heading.
      if (current != previous)
        std::fprintf(output, "\n[%s\\%s]\n", exportRootName(root).c_str(), keyPath.c_str());
      previous = current;
      // Other types are written as eight hex digits: 255 as 000000ff, -1 as ffffffff.
      if (item.type == SFPortableRegistryItem::typeString)
        std::fprintf(output, "\"%s\"=\"%s\"\n", escaped(valueName).c_str(), escaped(item.value).c_str());
      else
        std::fprintf(output, "\"%s\"=dword:%08x\n", escaped(valueName).c_str(),
                     static_cast<uint32_t>(item.getLong()));
    }
    // The stream's error mark stays set, so one check here catches a failure of any earlier
    // fprintf.
    if (std::ferror(output)) throw SFStoreError("export write failed");
  } catch (const SFStoreError& error) {
    // State is reset and the store closed before the raise, because generic does not return.
    names.clear();
    createKey("", "");
    output = nullptr;
    closeRegistry(false);
    sfraise::generic(error.what(), 0, kSource, 682);
  } catch (...) {
    names.clear();
    createKey("", "");
    output = nullptr;
    closeRegistry(false);
    throw;
  }
  names.clear();
  createKey("", "");
  output = nullptr;
  closeRegistry();
}
