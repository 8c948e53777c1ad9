#pragma once
// The common dialogs (open, save, colour, font, print set-up, page set-up, folder browser) behind
// one backend. The designer installs the Qt backend; tests install the scripted one, which records
// what each dialog was asked and answers as told. Without a backend every dialog is cancelled.
// Requests carry what the system's dialogs are given (owner window, flag word, title, ...), so a
// backend decides how much of it a toolkit can show.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::dialogs {

using WindowHandle = int32_t;  // a handle of the window layer; 0 names none

// Flags of the file dialogs that a backend reads.
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2;
constexpr uint32_t OFN_HIDEREADONLY = 0x4;
constexpr uint32_t OFN_NOCHANGEDIR = 0x8;
constexpr uint32_t OFN_ALLOWMULTISELECT = 0x200;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x800;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;
constexpr uint32_t OFN_CREATEPROMPT = 0x2000;
constexpr uint32_t OFN_EXPLORER = 0x80000;
constexpr uint32_t OFN_LONGNAMES = 0x200000;
// Colour, font and folder flags that a backend reads.
constexpr uint32_t CC_RGBINIT = 0x1;
constexpr uint32_t CF_LIMITSIZE = 0x2000;
constexpr uint32_t BIF_RETURNONLYFSDIRS = 0x1;
constexpr uint32_t BIF_STATUSTEXT = 0x4;

// Called once the dialog's window exists, with its handle (0 when the backend has none), so
// that the caller can place or caption it.
using InitHook = std::function<void(WindowHandle dialog)>;

struct FileFilter {
  std::string description;
  std::string patterns;  // "*.htm;*.html"
  bool operator==(const FileFilter&) const = default;
};

struct FileRequest {
  WindowHandle owner = 0;
  uint32_t flags = 0;
  std::string title;
  std::string initialFolder;
  std::string defaultExtension;
  std::string fileName;  // the name the save dialog starts with
  std::vector<FileFilter> filters;
  int32_t filterIndex = 0;  // 1-based; 0 preselects the first
  InitHook onInit;
};

struct FileAnswer {
  bool accepted = false;
  std::vector<std::string> paths;  // full paths, one unless several were allowed and chosen
};

struct ColorRequest {
  WindowHandle owner = 0;
  uint32_t flags = 0;
  std::string title;
  uint32_t color = 0;                   // COLORREF 0x00BBGGRR
  std::array<uint32_t, 16>* customColors = nullptr;  // read and written in place
  InitHook onInit;
};

struct ColorAnswer {
  bool accepted = false;
  uint32_t color = 0;
};

struct LogFont {
  int32_t height = 0;  // negative: the character height in pixels
  int32_t weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t charSet = 0;
  std::string faceName;
  bool operator==(const LogFont&) const = default;
};

struct FontRequest {
  WindowHandle owner = 0;
  uint32_t flags = 0;
  std::string title;
  LogFont font;
  int32_t pixelsPerInch = 96;  // what height was computed with
  uint32_t color = 0;
  int16_t minSize = 0;
  int16_t maxSize = 0;
  InitHook onInit;
};

struct FontAnswer {
  bool accepted = false;
  LogFont font;
  int32_t pointSizeTenths = 0;
  uint32_t color = 0;
};

// The device-mode members the print set-up hands back, with the system's codes.
struct DeviceMode {
  std::string deviceName;
  int16_t copies = 1;
  int16_t color = 0;        // DMCOLOR_: 1 monochrome, 2 colour
  int16_t orientation = 0;  // DMORIENT_: 1 portrait, 2 landscape
  int16_t printQuality = 0; // dots per inch, or a negative DMRES_ code
  int16_t paperSize = 0;    // DMPAPER_
  int16_t duplex = 0;       // DMDUP_: 1 simplex, 2 long edge, 3 short edge
  int16_t scale = 100;
  int16_t defaultSource = 0;  // DMBIN_
  bool operator==(const DeviceMode&) const = default;
};

struct PrinterAnswer {
  bool accepted = false;
  std::optional<DeviceMode> deviceMode;
};

struct FolderRequest {
  WindowHandle owner = 0;
  uint32_t flags = 0;
  std::string title;
  std::string initialFolder;
  InitHook onInit;
  // The status line for a newly selected item: its file-system path, or nullopt when it has none.
  std::function<std::string(const std::optional<std::string>& path)> statusText;
};

struct FolderAnswer {
  bool accepted = false;
  std::string path;
};

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  virtual FileAnswer openFile(const FileRequest& request) = 0;
  virtual FileAnswer saveFile(const FileRequest& request) = 0;
  virtual ColorAnswer chooseColor(const ColorRequest& request) = 0;
  virtual FontAnswer chooseFont(const FontRequest& request) = 0;
  virtual PrinterAnswer printSetup(WindowHandle owner, const InitHook& onInit) = 0;
  virtual bool pageSetup(WindowHandle owner, const InitHook& onInit) = 0;
  virtual FolderAnswer browseForFolder(const FolderRequest& request) = 0;
};

// The process's backend; a null one cancels every dialog.
void setBackend(std::shared_ptr<DialogBackend> backend);
std::shared_ptr<DialogBackend> backend();

// Splits a filter text whose entries "|" separates (description, patterns, description, ...;
// two adjacent "|" end it) into its pairs; a description without patterns ends the list.
std::vector<FileFilter> parseFilter(const std::string& text);

// The scripted backend of tests: every request is recorded, and answers are taken from the
// queue of each kind (an empty queue cancels).
class ScriptedDialogs : public DialogBackend {
 public:
  struct Record {
    std::string kind;  // "open", "save", "color", "font", "printer", "pagesetup", "folder"
    WindowHandle owner = 0;
    uint32_t flags = 0;
    std::string title;
    std::string initialFolder;
    std::string defaultExtension;
    std::string fileName;
    std::vector<FileFilter> filters;
    int32_t filterIndex = 0;
    uint32_t color = 0;
    std::optional<LogFont> font;
    int16_t minSize = 0;
    int16_t maxSize = 0;
    std::vector<std::string> statusTexts;  // what a folder browser showed for the selections
  };

  std::vector<FileAnswer> fileAnswers;
  // Each answer's colour; a callback may also change the custom colours as a user would.
  std::vector<std::function<ColorAnswer(std::array<uint32_t, 16>& customColors)>> colorAnswers;
  std::vector<FontAnswer> fontAnswers;
  std::vector<PrinterAnswer> printerAnswers;
  std::vector<bool> pageSetupAnswers;
  // Selections the user passes through (nullopt: an item without a path) before the answer.
  std::vector<std::pair<std::vector<std::optional<std::string>>, FolderAnswer>> folderAnswers;
  // The handle passed to every init hook (a window the test made, or 0).
  WindowHandle dialogWindow = 0;

  std::vector<Record> records;

  FileAnswer openFile(const FileRequest& request) override;
  FileAnswer saveFile(const FileRequest& request) override;
  ColorAnswer chooseColor(const ColorRequest& request) override;
  FontAnswer chooseFont(const FontRequest& request) override;
  PrinterAnswer printSetup(WindowHandle owner, const InitHook& onInit) override;
  bool pageSetup(WindowHandle owner, const InitHook& onInit) override;
  FolderAnswer browseForFolder(const FolderRequest& request) override;

 private:
  FileAnswer file(const char* kind, const FileRequest& request);
  void init(const InitHook& hook) const;
};

}  // namespace platform::dialogs
