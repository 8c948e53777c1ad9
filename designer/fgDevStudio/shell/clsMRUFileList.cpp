/*
 * Keeps recent files in a vector as long as the capacity, of which the first count_ slots are in
 * use. AddFile reorders that part, and Save and Load carry it to and from the registry values
 * MRUMaxCount, MRUCount and MRUFile1 upwards. Load sets the capacity first, because the count is
 * clamped to it.
 */
#include "shell/clsMRUFileList.h"

#include <QString>
#include <algorithm>
#include <exception>

#include "shell/RaisedError.h"
#include "shell/clsRegistry.h"

namespace {

// A value of another type counts as 0, so it reads as an empty list.
int32_t numberOf(const RegistryValue& value) {
  const auto* number = std::get_if<int32_t>(&value);
  return number == nullptr ? 0 : *number;
}

bool sameFile(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).toUpper() == QString::fromStdString(b).toUpper();
}

}  // namespace

void clsMRUFileList::MaxFileCount(int32_t capacity) {
  capacity = std::max(capacity, 0);
  if (capacity == MaxFileCount()) return;
  files_.resize(static_cast<size_t>(capacity));
  count_ = std::min(count_, capacity);
}

std::string clsMRUFileList::File(int32_t index) const {
  // Checked against the capacity and not count_, so a free slot answers instead of raising.
  if (index < 1 || index > MaxFileCount()) throw RaisedError(9, "clsMRUFileList", "Subscript out of range");
  return files_[static_cast<size_t>(index - 1)];
}

std::string clsMRUFileList::MenuCaption(int32_t index) const {
  return "&" + std::to_string(index) + "   " + File(index);
}

void clsMRUFileList::AddFile(const std::string& fileName) {
  if (MaxFileCount() == 0) return;
  const auto first = files_.begin();
  auto found = std::find_if(first, first + count_, [&](const std::string& file) { return sameFile(file, fileName); });
  if (found == first + count_) {
    if (count_ < MaxFileCount()) ++count_;
    found = first + (count_ - 1);  // a full list drops its oldest entry
  }
  // Entries ahead of the found slot move down one over it, freeing the front: adding C to A, B, C
  // gives C, A, B. If the file is already first, nothing moves and only its spelling is replaced.
  std::move_backward(first, found, found + 1);
  files_.front() = fileName;
}

bool clsMRUFileList::Save(clsRegistry& registry) const {
  try {
    registry.ValueType(clsRegistry::REG_DWORD);
    registry.ValueKey("MRUMaxCount");
    registry.Value(MaxFileCount());
    registry.ValueKey("MRUCount");
    registry.Value(count_);
    registry.ValueType(clsRegistry::REG_SZ);
    for (int32_t index = 1; index <= count_; ++index) {
      registry.ValueKey("MRUFile" + std::to_string(index));
      registry.Value(files_[static_cast<size_t>(index - 1)]);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool clsMRUFileList::Load(clsRegistry& registry) {
  try {
    if (!registry.KeyExists()) return true;
    registry.ValueKey("MRUMaxCount");
    registry.Default(0);
    MaxFileCount(numberOf(registry.Value()));
    if (MaxFileCount() == 0) return true;
    registry.ValueKey("MRUCount");
    registry.Default(0);
    const int32_t count = std::clamp(numberOf(registry.Value()), 0, MaxFileCount());
    registry.Default(std::string());
    for (int32_t index = 1; index <= count; ++index) {
      registry.ValueKey("MRUFile" + std::to_string(index));
      const RegistryValue value = registry.Value();
      const auto* text = std::get_if<std::string>(&value);
      files_[static_cast<size_t>(index - 1)] = text == nullptr ? std::string() : *text;
      // Counted entry by entry, so an error midway leaves count_ at the entries read.
      count_ = index;
    }
    count_ = count;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
