#pragma once
// The designer's one way into the registry: the caller names a value through the hive, key path,
// value name, value type and fallback properties, then reads or writes it, tests or deletes the
// key, or lists its values or sub-keys. No key stays open between operations.
//
// Errors are raised as RaisedError with the source "<program>.cRegistry".
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

inline constexpr int32_t HKEY_CLASSES_ROOT = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t HKEY_CURRENT_USER = static_cast<int32_t>(0x80000001u);
inline constexpr int32_t HKEY_LOCAL_MACHINE = static_cast<int32_t>(0x80000002u);

// A value as the designer sees it: a text (strings, expanded strings, multi-strings with their
// separating NULs), a number (the two DWORD forms) or, for any other type, the stored bytes.
using RegistryValue = std::variant<std::string, int32_t, std::vector<uint8_t>>;

class clsRegistry {
 public:
  // Value types to write (and the types as read).
  static constexpr int32_t REG_SZ = 1;
  static constexpr int32_t REG_EXPAND_SZ = 2;
  static constexpr int32_t REG_DWORD = 4;
  static constexpr int32_t REG_DWORD_BIG_ENDIAN = 5;
  static constexpr int32_t REG_MULTI_SZ = 7;

  // Error numbers.
  static constexpr int32_t kErrorKey = 26001;
  static constexpr int32_t kErrorSetValue = static_cast<int32_t>(0x800469A9u);
  static constexpr int32_t kErrorEnumerate = static_cast<int32_t>(0x800469AAu);

  int32_t ClassKey() const { return classKey_; }
  void ClassKey(int32_t hive) { classKey_ = hive; }
  const std::string& SectionKey() const { return sectionKey_; }
  void SectionKey(const std::string& path) { sectionKey_ = path; }
  const std::string& ValueKey() const { return valueKey_; }
  void ValueKey(const std::string& name) { valueKey_ = name; }
  int32_t ValueType() const { return valueType_; }
  void ValueType(int32_t type) { valueType_ = type; }
  const RegistryValue& Default() const { return default_; }
  void Default(const RegistryValue& fallback);

  // The value in its stored type, or Default when it cannot be read. Never raises.
  RegistryValue Value() const;
  // Stores the value by ValueType, creating the key path when it is missing. Under a DWORD type a
  // text is silently not written; under REG_MULTI_SZ the text holds its strings each followed by
  // one NUL, as it reads back.
  void Value(const RegistryValue& value);

  bool KeyExists() const;
  // Deletes the one key (never a key that still has sub-keys); true, or raises.
  bool DeleteKey();
  // The names of the key's values (position 1 is names[0]) and their number; a key that cannot
  // be opened gives none. Always true.
  bool EnumerateValues(std::vector<std::string>& names, int32_t& count) const;
  // The names of the key's sub-keys, the same way; raises on an unexpected failure.
  bool EnumerateSections(std::vector<std::string>& names, int32_t& count) const;

 private:
  static uint32_t SwapLongBytes(uint32_t value);
  static std::string ExpandEnvironmentText(const std::string& text);
  [[noreturn]] void raise(int32_t number, const std::string& description) const;

  int32_t classKey_ = HKEY_CURRENT_USER;
  std::string sectionKey_;
  std::string valueKey_;
  int32_t valueType_ = REG_SZ;
  RegistryValue default_ = std::string();
};
