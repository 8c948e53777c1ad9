#pragma once
// The model files opened most recently, newest first, for the File menu and the reopening of the
// last application. A plain list in memory, stored through the registry accessor at the key its
// caller points the accessor at.
#include <cstdint>
#include <string>
#include <vector>

class clsRegistry;

class clsMRUFileList {
 public:
  int32_t MaxFileCount() const { return static_cast<int32_t>(files_.size()); }
  // Keeps the entries that fit the new capacity.
  void MaxFileCount(int32_t capacity);
  int32_t FileCount() const { return count_; }
  // Entry index, 1 being the most recent; raises RaisedError 9 outside 1 to MaxFileCount.
  std::string File(int32_t index) const;
  // "&" + index + three blanks + the entry.
  std::string MenuCaption(int32_t index) const;
  // Puts the file first; one already listed, in any letter case, moves up instead.
  void AddFile(const std::string& fileName);

  // False when an error stopped them; Load keeps what it read so far.
  bool Save(clsRegistry& registry) const;
  bool Load(clsRegistry& registry);

 private:
  std::vector<std::string> files_;  // sized to the capacity
  int32_t count_ = 0;
};
