/*
 * Converts between a drag's format-to-text map and Qt mime data, using the clipboard layer for
 * each format. File lists are the special case: one newline-separated string in the map, separate
 * paths in the mime data.
 */
#include "nodedragmime.h"

#include "platform/clipboard.h"

namespace graphview {

namespace {

namespace cb = platform::clipboard;

constexpr int16_t kFileList = 15;

// Going through `uint16_t` keeps high format numbers positive: -16383 becomes 49153 instead of
// being sign-extended.
cb::FormatId idOf(int16_t format) { return static_cast<cb::FormatId>(static_cast<uint16_t>(format)); }

}  // namespace

void putDragData(QMimeData& mime, const DataObject& data) {
  for (const auto& [format, value] : data.data) {
    if (format == kFileList) {
      std::vector<std::string> paths;
      size_t start = 0;
      // Empty pieces are dropped, so "a\n\nb" gives two paths and a trailing newline adds none.
      while (start < value.size()) {
        const size_t end = value.find('\n', start);
        const std::string path = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!path.empty()) paths.push_back(path);
        if (end == std::string::npos) break;
        start = end + 1;
      }
      cb::putFileList(mime, paths);
      continue;
    }
    cb::putData(mime, idOf(format), cb::Bytes(value.begin(), value.end()));
  }
}

// Null mime data gives an empty result, and an empty file list adds no entry.
DataObject dragDataOf(const QMimeData* mime) {
  DataObject data;
  if (mime == nullptr) return data;
  for (const cb::FormatId id : cb::formatsOf(*mime)) {
    if (id == cb::kUnicodeText) continue;
    if (id == cb::kFileList) {
      std::string files;
      for (const std::string& path : cb::takeFileList(*mime)) files += (files.empty() ? "" : "\n") + path;
      if (!files.empty()) data.data[kFileList] = files;
      continue;
    }
    std::optional<cb::Bytes> bytes = cb::takeData(*mime, id);
    if (!bytes) continue;
    // Text comes with its final NUL.
    if (id == cb::kText && !bytes->empty() && bytes->back() == 0) bytes->pop_back();
    data.data[static_cast<int16_t>(id)] = std::string(bytes->begin(), bytes->end());
  }
  return data;
}

}  // namespace graphview
