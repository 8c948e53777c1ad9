#pragma once
// The designer's access to the clipboard: open and close it, register and name formats, and
// read and write byte blocks, text, the file list and the shell's drop effects. Format ids are
// 16-bit values passed as signed integers (registered formats are negative in that form).
// Operations that need the clipboard held open by this object raise error 1570 without it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/window.h"

class clsCustomClipboard {
 public:
  // The errors it raises: the object error base plus 1570 and 1571.
  static constexpr int32_t kErrNotOpen = static_cast<int32_t>(0x80040622u);
  static constexpr int32_t kErrCannotOpen = static_cast<int32_t>(0x80040623u);
  static constexpr int16_t CF_TEXT = 1;
  static constexpr int16_t CF_UNICODETEXT = 13;
  static constexpr int16_t CF_HDROP = 15;

  clsCustomClipboard() = default;
  ~clsCustomClipboard();
  clsCustomClipboard(const clsCustomClipboard&) = delete;
  clsCustomClipboard& operator=(const clsCustomClipboard&) = delete;

  // Owner 0: the active form's window. One attempt; raises 1571 when another holder has it.
  bool ClipboardOpen(platform::WindowHandle hwndOwner = 0);
  void ClipboardClose();
  bool IsClipboardOpen() const { return session_ != nullptr; }
  platform::WindowHandle owner() const { return owner_; }

  void ClearClipboard();
  // 0 when the name cannot be registered.
  int16_t AddFormat(const std::string& sFormatName);
  bool IsDataAvailableForFormat(int16_t iFormatID) const;

  // The whole block (a text block with its final NUL); false when there is none or it is empty.
  bool GetBinaryData(int16_t iFormatID, std::vector<uint8_t>& bData);
  bool SetBinaryData(int16_t iFormatID, const std::vector<uint8_t>& bData);
  // CF_TEXT and CF_UNICODETEXT need no open clipboard; other formats give the block's text up to
  // its first NUL.
  bool GetTextData(int16_t iFormatID, std::string& sTextOut);
  // The text's bytes and a NUL; false for an empty text.
  bool SetTextData(int16_t iFormatID, const std::string& sText);

  // The paths in order (sFiles from 0); false when there is no file list or no path in it.
  bool GetFileList(std::vector<std::string>& sFiles, int32_t& iFileCount);
  bool SetFileList(const std::vector<std::string>& sFiles);
  bool GetPreferredDropEffect(int32_t& lEffect);
  // Stored with the link bit (4) added; a value outside 0..255 raises the overflow error.
  bool SetPreferredDropEffect(int32_t lEffect);
  bool SetPerformedDropEffect(int32_t lEffect);

  int16_t FormatCount() const;
  // Lists the formats and closes the clipboard, also when it was held open before.
  int32_t GetCurrentFormats(platform::WindowHandle hwndOwner);
  // The id or the name at a position (from 1) of the last listing; none outside it.
  std::optional<int16_t> GetCurrentFormatID(int32_t lIndex) const;
  std::optional<std::string> GetCurrentFormatName(int32_t lIndex) const;
  bool HasCurrentFormat(int16_t iFormatID) const;
  std::string FormatName(int16_t iFormatID) const;
  // The first listed format whose name equals the name exactly; 0 when none.
  int16_t FormatIDForName(platform::WindowHandle hwndOwner, const std::string& sFormatName);
  bool IsDataAvailableForFormatName(platform::WindowHandle hwndOwner, const std::string& sFormatName);

 private:
  void checkOpen() const;
  bool setEffect(const char* formatName, int32_t value);

  std::vector<int16_t> formatIds_;
  std::vector<std::string> formatNames_;
  std::unique_ptr<platform::clipboard::Session> session_;
  platform::WindowHandle owner_ = 0;
};
