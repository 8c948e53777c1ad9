#pragma once
// The desktop's clipboard and drag data over Qt's, in 16-bit format ids and byte blocks.
// Text is UTF-8, the file list is a URI list of local paths, and a registered format keeps its
// name: its data travels under a MIME type made from the name, and its id comes from a table that
// every process of the user shares, so ids agree between processes. A session holds the
// clipboard open: while one lives, no other session on the same clipboard (in this process or
// another) can open it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace platform::clipboard {

using FormatId = uint16_t;
using Bytes = std::vector<uint8_t>;

// Text blocks are UTF-8 (kText) or UTF-16LE (kUnicodeText) and end at their first NUL; a block
// read back carries one NUL at its end.
constexpr FormatId kText = 1;
constexpr FormatId kUnicodeText = 13;
// Paths only: setFileList and fileList.
constexpr FormatId kFileList = 15;
constexpr FormatId kFirstRegistered = 0xC000;

// The id of a format name; names differing in letter case only are one format. 0 for an empty
// name, when the table is full or cannot be read or written.
FormatId registerFormat(const std::string& name);
// The name a registered id stands for, as first registered; "" when none.
std::string registeredName(FormatId id);
// The MIME type that carries the format; "" for an id this layer does not carry.
std::string mimeType(FormatId id);

// Blocks in any MIME data, the clipboard's or a drag's. putData is false for a format this layer
// does not carry as bytes (the file list, unknown ids).
bool putData(QMimeData& data, FormatId id, const Bytes& bytes);
std::optional<Bytes> takeData(const QMimeData& data, FormatId id);
bool hasData(const QMimeData& data, FormatId id);
std::vector<FormatId> formatsOf(const QMimeData& data);
void putFileList(QMimeData& data, const std::vector<std::string>& paths);
// The local paths of the URI list in order; entries that are not local files are left out.
std::vector<std::string> takeFileList(const QMimeData& data);

// What the clipboard holds, read without a session (as a paste from another program reads it).
// Nothing without a Qt application.
bool available(FormatId id);
std::optional<Bytes> read(FormatId id);
std::vector<FormatId> availableFormats();

class Session {
 public:
  // Null when another session holds the clipboard or there is no Qt application.
  static std::unique_ptr<Session> open();
  // Hands what was placed to the clipboard at once, then lets it go.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void clear();
  bool setData(FormatId id, const Bytes& bytes);
  bool setFileList(const std::vector<std::string>& paths);
  // What the clipboard holds, with this session's changes.
  std::optional<Bytes> data(FormatId id) const;
  std::vector<std::string> fileList() const;
  bool has(FormatId id) const;
  std::vector<FormatId> formats() const;

 private:
  class Lock;
  Session(std::unique_ptr<Lock> lock);
  QMimeData& pending();
  const QMimeData* current() const;

  std::unique_ptr<Lock> lock_;
  std::unique_ptr<QMimeData> pending_;
};

}  // namespace platform::clipboard
