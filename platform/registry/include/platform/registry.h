#pragma once
// The Windows registry as the system uses it, kept in one human-readable text file per hive.
// Key paths are backslash-separated below the hive ("SOFTWARE\\Company\\Rendition"); key and
// value names compare without regard to ASCII case; "" names a key's default value.
// Every operation returns a Windows status code (see Status). A process keeps the hives it uses
// parsed; the next operation after a change, by any process, sees it.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Registry {
 public:
  enum class Hive { LocalMachine, CurrentUser, ClassesRoot };

  enum Type : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_MULTI_SZ = 7,
  };

  enum Status : int32_t {
    Success = 0,
    FileNotFound = 2,   // key or value missing
    AccessDenied = 5,   // hive file not readable or writable
    InvalidData = 13,   // hive file damaged, or a value of another type than asked
    GeneralFailure = 31,  // the hive file could not be read or written for another reason
    InvalidParameter = 87,  // a key path with an empty name in it, or a value that cannot be stored
    MoreData = 234,
    NoMoreItems = 259,  // enumeration index past the end
  };

  // A value as stored: strings are UTF-8 bytes without the terminating NUL; a REG_MULTI_SZ holds
  // its strings each followed by one NUL; a REG_DWORD holds four little-endian bytes.
  struct Value {
    uint32_t type = REG_NONE;
    std::vector<uint8_t> data;
  };

  static int32_t keyExists(Hive hive, const std::string& path);
  // Creates the key and every missing key above it; an existing key is success.
  static int32_t createKey(Hive hive, const std::string& path);
  // Removes the key with its values and every key below it.
  static int32_t deleteKey(Hive hive, const std::string& path);

  static int32_t queryValue(Hive hive, const std::string& path, const std::string& name, Value& out);
  // Creates the key when it is missing.
  static int32_t setValue(Hive hive, const std::string& path, const std::string& name, const Value& value);
  static int32_t deleteValue(Hive hive, const std::string& path, const std::string& name);

  // Enumeration by index, the way the system walks keys: NoMoreItems past the last one. Subkeys
  // come sorted by name without regard to case, values in the order they were first set.
  static int32_t enumKey(Hive hive, const std::string& path, uint32_t index, std::string& name);
  static int32_t enumValue(Hive hive, const std::string& path, uint32_t index, std::string& name, Value& value);
  // The names of the key's subkeys in enumeration order (replacing what names held).
  static int32_t subKeys(Hive hive, const std::string& path, std::vector<std::string>& names);

  // Typed helpers. queryString accepts REG_SZ and REG_EXPAND_SZ (not expanded); queryDword accepts
  // REG_DWORD and REG_DWORD_BIG_ENDIAN; another type gives InvalidData.
  static int32_t queryString(Hive hive, const std::string& path, const std::string& name, std::string& out);
  static int32_t queryDword(Hive hive, const std::string& path, const std::string& name, uint32_t& out);
  static int32_t queryMultiString(Hive hive, const std::string& path, const std::string& name,
                                  std::vector<std::string>& out);
  static int32_t setString(Hive hive, const std::string& path, const std::string& name, const std::string& text,
                           uint32_t type = REG_SZ);
  static int32_t setDword(Hive hive, const std::string& path, const std::string& name, uint32_t value);
  static int32_t setMultiString(Hive hive, const std::string& path, const std::string& name,
                                const std::vector<std::string>& strings);

  // A number that stays the same while the hive holds the same, as this process sees it (a change
  // by any process gives another one): what a caller read from the hive may be kept beside it and
  // trusted while the stamp stands. 0 when the hive cannot be read.
  static uint64_t stamp(Hive hive);

  // The file that holds a hive: HKLM and HKCR in $FIELDGATE_REGISTRY_DIR (default: the programs
  // folder's sibling "registry"), HKCU in $XDG_CONFIG_HOME/fieldgate (default ~/.config/fieldgate).
  static std::string hiveFile(Hive hive);
};

}  // namespace platform
