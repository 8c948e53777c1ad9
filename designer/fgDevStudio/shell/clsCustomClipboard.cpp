/*
 * Holds a platform clipboard session from ClipboardOpen to ClipboardClose and turns format ids,
 * text and drop effects into the byte blocks that session reads and writes. Block access goes
 * through checkOpen, which raises without a session, while plain text, availability and counting
 * fall back to reading the clipboard directly. GetCurrentFormats copies the format ids and names
 * into two parallel vectors and closes the session; the lookups by position, id or name work on
 * that copy.
 */
#include "shell/clsCustomClipboard.h"

#include <QApplication>
#include <algorithm>
#include <array>

#include "shell/RaisedError.h"
#include "shell/modDebug.h"

namespace cb = platform::clipboard;

namespace {

constexpr const char* kPreferredDropEffect = "Preferred DropEffect";
constexpr const char* kPerformedDropEffect = "Performed DropEffect";
// The run time's own error for a value that does not fit.
constexpr int32_t kErrOverflow = 6;

// Going through uint16_t keeps a negative id from being sign-extended: -16384 gives 49152
// (0xC000).
cb::FormatId unsignedId(int16_t id) { return static_cast<cb::FormatId>(static_cast<uint16_t>(id)); }

std::string source() { return modDebug::ProgramName() + ".cCustomClipboard"; }

}  // namespace

clsCustomClipboard::~clsCustomClipboard() { ClipboardClose(); }

bool clsCustomClipboard::ClipboardOpen(platform::WindowHandle hwndOwner) {
  if (hwndOwner == 0) hwndOwner = platform::windowHandle(QApplication::activeWindow());
  // Held already: it stays held, now for this owner.
  if (session_ == nullptr) session_ = cb::Session::open();
  // The owner is cleared before raising, so a failed open leaves neither a session nor an owner
  // behind.
  if (session_ == nullptr) {
    owner_ = 0;
    throw RaisedError(kErrCannotOpen, source(), "Unable to Open Clipboard.");
  }
  // The owner is only recorded; opening the session does not use it.
  owner_ = hwndOwner;
  return true;
}

void clsCustomClipboard::ClipboardClose() {
  if (session_ == nullptr) return;
  session_.reset();
  owner_ = 0;
}

void clsCustomClipboard::checkOpen() const {
  if (session_ == nullptr)
    throw RaisedError(kErrNotOpen, source(), "Attempt to access the clipboard when clipboard not Open.");
}

void clsCustomClipboard::ClearClipboard() {
  checkOpen();
  session_->clear();
}

int16_t clsCustomClipboard::AddFormat(const std::string& sFormatName) {
  return static_cast<int16_t>(cb::registerFormat(sFormatName));
}

bool clsCustomClipboard::IsDataAvailableForFormat(int16_t iFormatID) const {
  // What this object placed and not yet handed over counts too.
  if (session_ != nullptr) return session_->has(unsignedId(iFormatID));
  return cb::available(unsignedId(iFormatID));
}

bool clsCustomClipboard::GetBinaryData(int16_t iFormatID, std::vector<uint8_t>& bData) {
  // Cleared ahead of the open check, so bData is empty after a false return and after the error
  // too.
  bData.clear();
  checkOpen();
  std::optional<cb::Bytes> block = session_->data(unsignedId(iFormatID));
  if (!block.has_value() || block->empty()) return false;
  bData = std::move(*block);
  return true;
}

bool clsCustomClipboard::SetBinaryData(int16_t iFormatID, const std::vector<uint8_t>& bData) {
  checkOpen();
  return session_->setData(unsignedId(iFormatID), bData);
}

bool clsCustomClipboard::GetTextData(int16_t iFormatID, std::string& sTextOut) {
  // Both text ids read the same kText block, from the held session if there is one. A missing
  // block gives an empty string and still true.
  if (iFormatID == CF_TEXT || iFormatID == CF_UNICODETEXT) {
    const std::optional<cb::Bytes> block = session_ != nullptr ? session_->data(cb::kText) : cb::read(cb::kText);
    sTextOut = block.has_value() ? std::string(reinterpret_cast<const char*>(block->data())) : std::string();
    return true;
  }
  checkOpen();
  std::vector<uint8_t> bytes;
  if (!GetBinaryData(iFormatID, bytes)) return false;
  // The search ends at the first NUL or at the end of the block, so a block without a NUL is taken
  // whole.
  sTextOut.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t{0}));
  return true;
}

bool clsCustomClipboard::SetTextData(int16_t iFormatID, const std::string& sText) {
  // Refused before the open check, so an empty text gives false even with the clipboard closed.
  if (sText.empty()) return false;
  std::vector<uint8_t> bytes(sText.begin(), sText.end());
  bytes.push_back(0);
  return SetBinaryData(iFormatID, bytes);
}

bool clsCustomClipboard::GetFileList(std::vector<std::string>& sFiles, int32_t& iFileCount) {
  checkOpen();
  // Whole paths only: a path cut short can name another file.
  sFiles = session_->fileList();
  iFileCount = static_cast<int32_t>(sFiles.size());
  return iFileCount > 0;
}

bool clsCustomClipboard::SetFileList(const std::vector<std::string>& sFiles) {
  checkOpen();
  return session_->setFileList(sFiles);
}

bool clsCustomClipboard::GetPreferredDropEffect(int32_t& lEffect) {
  checkOpen();
  const cb::FormatId id = cb::registerFormat(kPreferredDropEffect);
  if (id == 0) return false;
  std::optional<cb::Bytes> block = session_->data(id);
  if (!block.has_value() || block->empty()) return false;
  // Another program's shorter block is read as far as it goes.
  uint32_t value = 0;
  // The low byte comes first: 5, 0, 0, 0 gives 5, and a block of just 2, 1 gives 2 + 256 = 258.
  for (size_t i = 0; i < std::min<size_t>(block->size(), 4); ++i) value |= uint32_t{(*block)[i]} << (8 * i);
  lEffect = static_cast<int32_t>(value);
  return true;
}

bool clsCustomClipboard::setEffect(const char* formatName, int32_t value) {
  checkOpen();
  // Only the lowest of the four stored bytes carries the value, so it has to fit in one byte. A
  // closed clipboard is reported before a bad value.
  if (value < 0 || value > 255) throw RaisedError(kErrOverflow, source(), "Overflow");
  const int16_t id = AddFormat(formatName);
  if (id == 0) return false;
  return SetBinaryData(id, {static_cast<uint8_t>(value), 0, 0, 0});
}

bool clsCustomClipboard::SetPreferredDropEffect(int32_t lEffect) {
  // An effect of 1 is stored as 5. Adding the bit cannot hide a value that is too large: 256
  // becomes 260 and still raises.
  return setEffect(kPreferredDropEffect, lEffect < 0 ? lEffect : lEffect | 4);
}

bool clsCustomClipboard::SetPerformedDropEffect(int32_t lEffect) { return setEffect(kPerformedDropEffect, lEffect); }

int16_t clsCustomClipboard::FormatCount() const {
  return static_cast<int16_t>(session_ != nullptr ? session_->formats().size() : cb::availableFormats().size());
}

int32_t clsCustomClipboard::GetCurrentFormats(platform::WindowHandle hwndOwner) {
  // Emptied before the open, so when opening raises, the lookups find no stale listing.
  formatIds_.clear();
  formatNames_.clear();
  // The owner matters only when this call opens the clipboard; a session already held is listed as
  // it is.
  if (session_ == nullptr) ClipboardOpen(hwndOwner);
  for (const cb::FormatId id : session_->formats()) {
    formatIds_.push_back(static_cast<int16_t>(id));
    formatNames_.push_back(FormatName(static_cast<int16_t>(id)));
  }
  ClipboardClose();
  return static_cast<int32_t>(formatIds_.size());
}

std::optional<int16_t> clsCustomClipboard::GetCurrentFormatID(int32_t lIndex) const {
  if (lIndex < 1 || lIndex > static_cast<int32_t>(formatIds_.size())) return std::nullopt;
  return formatIds_[static_cast<size_t>(lIndex - 1)];
}

std::optional<std::string> clsCustomClipboard::GetCurrentFormatName(int32_t lIndex) const {
  if (lIndex < 1 || lIndex > static_cast<int32_t>(formatNames_.size())) return std::nullopt;
  return formatNames_[static_cast<size_t>(lIndex - 1)];
}

// Answers from the last listing, not from the clipboard as it is now.
bool clsCustomClipboard::HasCurrentFormat(int16_t iFormatID) const {
  return std::find(formatIds_.begin(), formatIds_.end(), iFormatID) != formatIds_.end();
}

std::string clsCustomClipboard::FormatName(int16_t iFormatID) const {
  static const std::array<const char*, 18> kStandard = {
      "",
      "CF_TEXT (Text)",
      "CF_BITMAP (Bitmap Picture)",
      "CF_METAFILEPICT (Meta-File Picture)",
      "CF_SYLK (Microsoft Symbolic Link data)",
      "CF_DIF (Software Arts' Data Interchange information.)",
      "CF_TIFF (Tagged Image File Format Picture)",
      "CF_OEMTEXT (OEM Text)",
      "CF_DIB (DIB Bitmap Picture)",
      "CF_PALETTE (Colour Palette)",
      "CF_PENDATA (Pen Data)",
      "CF_RIFF (RIFF Audio data)",
      "CF_WAVE (Wave File)",
      "CF_UNICODETEXT (Unicode Text)",
      "CF_ENHMETAFILE (Enhanced Meta-File Picture)",
      "CF_HDROP (File List)",
      "",
      "",
  };
  const cb::FormatId id = unsignedId(iFormatID);
  // The table is indexed by id and answers 1 to 17, the last two with an empty name. Id 0 and ids
  // from 18 up go to the registered names.
  if (id >= 1 && id < kStandard.size()) return kStandard[id];
  return cb::registeredName(id);
}

int16_t clsCustomClipboard::FormatIDForName(platform::WindowHandle hwndOwner, const std::string& sFormatName) {
  // Makes a new listing, which replaces the last one and leaves the clipboard closed. Names are
  // compared as FormatName gives them, so the text format is found as "CF_TEXT (Text)" and not as
  // "CF_TEXT".
  GetCurrentFormats(hwndOwner);
  for (size_t i = 0; i < formatNames_.size(); ++i)
    if (formatNames_[i] == sFormatName) return formatIds_[i];
  return 0;
}

bool clsCustomClipboard::IsDataAvailableForFormatName(platform::WindowHandle hwndOwner, const std::string& sFormatName) {
  const int16_t id = FormatIDForName(hwndOwner, sFormatName);
  // The listing has closed the session by now, so this asks the clipboard itself.
  return id != 0 && IsDataAvailableForFormat(id);
}
