#pragma once
// One key of the registry: a root and a key path, opened on first use, with typed reads and
// writes of its values, deletion and enumeration. Failures give false and, when an error record
// is attached, fill it; nothing raises.
#include <cstdint>
#include <string>

class EFError;

// The registry's predefined root keys.
using HKEY = struct RegistryRootKey*;
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(0x80000000u);
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(0x80000001u);
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(0x80000002u);
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(0x80000003u);
inline const HKEY HKEY_PERFORMANCE_DATA = reinterpret_cast<HKEY>(0x80000004u);
inline const HKEY HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(0x80000005u);
inline const HKEY HKEY_DYN_DATA = reinterpret_cast<HKEY>(0x80000006u);

class RegistryManager {
 public:
  enum registryvaluetype { regOther = 0, regDword = 1, regString = 2 };

  // The machine hive and "SOFTWARE\Kestrin\Tablon Web Reports\6.0", or with useRendition the
  // same product key below the installed rendition's base key.
  RegistryManager(bool writable, bool useRendition);
  // A null subKey gives the default; with useRendition the key path is below the base key.
  RegistryManager(HKEY root, const char* subKey, bool writable, bool useRendition);
  RegistryManager(const RegistryManager&) = delete;
  RegistryManager& operator=(const RegistryManager&) = delete;
  ~RegistryManager();

  bool setHKEYRoot(HKEY newRoot);
  bool setSubKeyName(const char* name);
  bool appendSubKeyName(const char* name);
  std::string getSubKeyName() const { return subKey; }
  static HKEY getDefaultHKEY() { return HKEY_LOCAL_MACHINE; }
  std::string getDefaultSubKey() const;
  // The constant's name of a predefined root, else null.
  const char* getRootName() const;

  bool getValue(const char* name, uint32_t* value);
  bool getValue(const char* name, int32_t* value);
  bool getValue(const char* name, bool* value);
  bool getValue(const char* name, std::string* value);
  bool setValue(const char* name, uint32_t value);
  bool setValue(const char* name, const char* text);
  bool deleteValue(const char* name);
  bool deleteKey();
  // *size is the capacity of data on entry and the size of the value on return (a text with its
  // terminating null).
  bool enumValues(int32_t* index, std::string& name, registryvaluetype* type, unsigned char* data, uint32_t* size);
  void setError(EFError* record) { error = record; }
  int32_t getLastStatus() const { return lastStatus; }

 private:
  bool openCurrentKey();
  void closeCurrentKey();
  bool ensureOpen();
  std::string fullPath() const;
  void resetError();
  void recordFailure(int32_t status);

  HKEY root = HKEY_LOCAL_MACHINE;
  std::string subKey;
  int32_t lastStatus = 0;
  bool opened = false;
  HKEY keyHandle = HKEY_LOCAL_MACHINE;
  bool writable;
  bool useRendition;
  std::string baseKey;
  std::string company;
  std::string renditionName;
  EFError* error = nullptr;
};
