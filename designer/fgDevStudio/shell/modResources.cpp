/*
 * Keeps one string table for the whole process and draws the designer's icons by number. The table
 * is loaded lazily by the first text lookup, or set explicitly beforehand or later, and stays
 * until another load replaces it. Lookups that find nothing end in ResourceError instead of an
 * empty result.
 */
#include "shell/modResources.h"

#include <QPixmap>
#include <memory>

#include "platform/module.h"
#include "platform/strings.h"
#include "resources/designerIcons.h"

namespace modResources {

namespace {

std::unique_ptr<platform::StringTable>& table() {
  static std::unique_ptr<platform::StringTable> loaded;
  return loaded;
}

std::unique_ptr<platform::StringTable> read(const std::string& path) {
  auto strings = std::make_unique<platform::StringTable>();
  if (!strings->load(path)) throw ResourceError("The designer's string table cannot be read: " + strings->error());
  return strings;
}

}  // namespace

// read() finishes before the assignment, so a load that throws leaves the current table in use.
void LoadStringTable(const std::string& path) { table() = read(path); }

std::string DefaultStringTablePath() {
  return platform::moduleFolder(reinterpret_cast<const void*>(&DefaultStringTablePath)) + "fgwDevStudioStrings.txt";
}

std::string LoadResString(int32_t id) {
  if (!table()) table() = read(DefaultStringTablePath());
  // A negative id would turn into a large unsigned key in the cast, so it counts as not found at
  // once.
  const std::string* text = id < 0 ? nullptr : table()->find(static_cast<uint32_t>(id));
  if (text == nullptr) throw ResourceError("String " + std::to_string(id) + " is not in the designer's string table");
  return *text;
}

QPixmap LoadResIcon(int32_t id, int32_t size) {
  QPixmap icon = designerIcons::Draw(id, size);
  if (icon.isNull()) throw ResourceError("Icon " + std::to_string(id) + " is not among the designer's pictures");
  return icon;
}

}  // namespace modResources
