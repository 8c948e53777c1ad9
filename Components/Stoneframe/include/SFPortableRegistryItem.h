#pragma once
// One value of the portable registry: its full path, its kind and its text.
#include <cstddef>
#include <cstdint>
#include <string>

class SFPortableRegistryItem {
 public:
  enum registrytype : int32_t { typeString = 1, typeLong = 2 };

  SFPortableRegistryItem() = default;
  SFPortableRegistryItem(const std::string& name, const std::string& text);
  SFPortableRegistryItem(const std::string& name, int32_t value);

  const std::string& getName() const { return name; }
  int32_t getType() const { return type; }
  const std::string& getValue() const { return value; }
  // The number the text begins with; 0 when it begins with none.
  int32_t getLong() const;
  // Bytes reserved for the stored record.
  size_t storeSize() const;

 private:
  friend class SFPortableRegistryManager;
  std::string name;
  int32_t type = 0;
  std::string value;
};
