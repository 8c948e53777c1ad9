#pragma once
// Registry-style settings kept in one file that several processes share: a current key, text and
// number values under it, enumeration and a "REGEDIT4" export. The store is
// $KES_SF_REGISTRY, else "./SFPortableRegistry.reg"; each operation holds the lock file beside it.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SFPortableRegistryItem.h"

class SFBlockFile;
class SFDiskBTree;

class SFPortableRegistryManager {
 public:
  // Raises when the user's name cannot be read.
  SFPortableRegistryManager();
  ~SFPortableRegistryManager();
  SFPortableRegistryManager(const SFPortableRegistryManager&) = delete;
  SFPortableRegistryManager& operator=(const SFPortableRegistryManager&) = delete;

  // "HKEY_CURRENT_USER", exactly so spelt, stands for the user's own root.
  void createKey(const char* key, const char* subKey);
  void closeKey() {}

  // Each returns false on any failure; the out value is written only on true. An operation
  // whose lock could not be had raises "Read Lock failed." when it ends.
  bool getValue(const char* name, int32_t& value);
  bool getValue(const char* name, bool& value);
  bool getValue(const char* name, std::string& value);
  bool setValue(const char* name, int32_t value);
  bool setValue(const char* name, const char* text);
  bool deleteValue(const char* name);
  bool deleteKey();
  // Start with *index 0 and call until false. *size is the capacity of data on entry and the
  // length of the value on return; a value that does not fit gives false and writes nothing.
  bool enumValues(int32_t* index, std::string& name, SFPortableRegistryItem::registrytype* type,
                  unsigned char* data, uint32_t* size);
  // Writes every value the user may see as "REGEDIT4" text to out (standard output when null).
  // The three texts do not narrow the output. Raises on failure.
  void exportRegistry(FILE* out, const char* key, const char* subKey, const char* text);

  const std::string& getUserName() const { return userName; }

 private:
  enum class Selection { byKey, byUser };

  void openRegistry();
  void closeRegistry(bool keepChanges = true);
  template <typename Body>
  bool runOperation(const char* operation, int32_t line, Body&& body);
  void openLockFile(const std::string& lockPath);
  bool lockFile();
  bool unlockFile();
  std::string getRootPrefix() const;
  std::string valuePath(const char* name) const;
  bool findItem(const std::string& path, int32_t& offset, SFPortableRegistryItem& item);
  SFPortableRegistryItem readItem(int32_t offset);
  int32_t writeItem(const SFPortableRegistryItem& item);
  bool storeValue(const SFPortableRegistryItem& item);
  bool removeValue(const char* name);
  void flushStore();
  void collectNames(Selection selection);
  bool isUserVisible(const std::string& root) const;
  static void splitPath(const std::string& path, std::string& root, std::string& keyPath, std::string& valueName);
  std::string exportRootName(const std::string& root) const;

  std::string key;
  std::string subKey;
  std::string userName;
  FILE* output = nullptr;
  int lockFd = -1;
  std::string lockFilePath;
  bool locked = false;
  bool lockTimedOut = false;
  std::unique_ptr<SFBlockFile> fileManager;
  std::unique_ptr<SFDiskBTree> tree;
  std::vector<std::string> names;
};
