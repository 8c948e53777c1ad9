#pragma once
// One hive in memory, and its text form.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::hive {

// Orders names the way the registry compares them: ASCII letters without regard to case.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct NamedValue {
  std::string name;
  Registry::Value value;
};

struct Key {
  std::string name;
  std::vector<NamedValue> values;  // in the order they were first set; change them only below
  std::map<std::string, std::unique_ptr<Key>, NoCaseLess> subkeys;

  NamedValue* findValue(const std::string& valueName);
  // Sets a value; an existing one keeps the name it was created with.
  void setValue(const std::string& valueName, const Registry::Value& value);
  // False when the key already has a value of that name.
  bool addValue(NamedValue entry);
  bool eraseValue(const std::string& valueName);
  Key* findSubkey(const std::string& keyName) const;
  Key& subkey(const std::string& keyName);  // created when missing

 private:
  // Where each name stands in values: a key may hold thousands of values.
  std::map<std::string, size_t, NoCaseLess> positions_;
};

// Splits "A\B\C" into its names; one leading and trailing backslash are allowed. False for an
// empty name inside the path.
bool splitPath(const std::string& path, std::vector<std::string>& names);

Key* find(Key& root, const std::vector<std::string>& names);
Key& create(Key& root, const std::vector<std::string>& names);

// False when the text is not a well-formed hive; line then names the first bad line.
bool parse(const std::string& text, Key& root, size_t& line);
// The generation goes into the first line; a hive without it (written by hand) has generation 0.
std::string serialize(const Key& root, uint64_t generation);
uint64_t generationOf(const std::string& text);

// One change as its log holds it: a single line of text without its line end.
struct Change {
  enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue } kind = CreateKey;
  std::vector<std::string> path;
  NamedValue entry;  // the value's name (and for SetValue the value)
};
std::string changeText(const Change& change);
bool parseChange(const std::string& text, Change& change);
// Makes the change in the hive; one that finds nothing to change (a missing key) changes nothing.
void apply(Key& root, const Change& change);

}  // namespace platform::hive
