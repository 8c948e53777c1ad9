/*
 * Gathers stateless helpers that the rest of the designer calls: text replacement, font copying,
 * window geometry and styles, list views and shell error texts. The text functions take and return
 * strings by value, while the font and window functions change the object they are given. Window
 * work goes through the platform layer's handles and messages, with sizes turned from pixels into
 * twips where forms need them. Resource texts come from modResources, whose exceptions pass
 * through to the caller.
 */
#include "shell/modUtility.h"

#include <QFont>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextEdit>
#include <cmath>
#include <stdexcept>

#include "forms/controls/ListView.h"
#include "platform/com/bstr.h"
#include "platform/com/font.h"
#include "platform/windowstyle.h"
#include "shell/Forms.h"
#include "shell/modResources.h"

namespace modUtility {

// Each search starts at the beginning again, so a "%s" inside an argument is filled by the next
// one: "%s %s" with "a%s" and "b" becomes "a%s %s" and then "ab %s".
std::string FormatString(std::string text, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const size_t at = text.find("%s");
    if (at == std::string::npos) break;
    text.replace(at, 2, argument);
  }
  return text;
}

std::string FormatResString(int32_t id, const std::vector<std::string>& arguments) {
  return FormatString(modResources::LoadResString(id), arguments);
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  // An empty search text matches at every position, so the loop below would never end.
  if (what.empty()) return text;
  // The search resumes behind the inserted text, which lets with contain what: replacing "a" by
  // "aa" in "aaa" finds matches at 0, 2 and 4 and stops with six letters.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// Without a NUL, find gives npos and substr returns the whole text.
std::string TrimNull(const std::string& text) { return text.substr(0, text.find('\0')); }

std::string AddBackslash(const std::string& text) {
  if (!text.empty() && text.back() == '/') return text;
  return text + "/";
}

std::string RemoveBackslash(const std::string& text) {
  // The length test protects the root "/". Just one separator is removed, so "a//" becomes "a/".
  if (text.size() >= 2 && text.back() == '/') return text.substr(0, text.size() - 1);
  return text;
}

// ---- fonts

namespace {

constexpr int16_t kBoldWeight = 700;
constexpr int16_t kNormalWeight = 400;

void check(HRESULT result, const char* what) {
  // Tests for failure codes only; success codes other than S_OK pass.
  if (FAILED(result)) throw std::runtime_error(std::string("The font object refused its ") + what);
}

}  // namespace

void CopyFont(QFont& target, const QFont& source) {
  target.setBold(source.bold());
  target.setItalic(source.italic());
  target.setFamily(source.family());
  target.setPointSizeF(source.pointSizeF());
  target.setStrikeOut(source.strikeOut());
  target.setUnderline(source.underline());
}

// All properties are read before the first one is set, so a source that refuses one leaves target
// unchanged.
void CopyFont(QFont& target, IFont& source) {
  int16_t weight = 0;
  BOOL32 italic = 0, strikethrough = 0, underline = 0;
  BSTR name = nullptr;
  CY size{};
  check(source.get_Weight(&weight), "weight");
  check(source.get_Italic(&italic), "italic style");
  check(source.get_Name(&name), "name");
  const std::string family = platform::fromBstr(name);
  // Freed before the next check, which may throw and would otherwise leak the string.
  SysFreeString(name);
  check(source.get_Size(&size), "size");
  check(source.get_Strikethrough(&strikethrough), "strikethrough style");
  check(source.get_Underline(&underline), "underline style");
  target.setBold(weight >= kBoldWeight);
  target.setItalic(italic != 0);
  target.setFamily(QString::fromStdString(family));
  // CY is a fixed-point number scaled by 10000: 82500 stands for 8.25 points.
  target.setPointSizeF(static_cast<double>(size.int64) / 10000.0);
  target.setStrikeOut(strikethrough != 0);
  target.setUnderline(underline != 0);
}

// Properties are written one by one, so a refusal leaves those before it already changed. Weights
// between the two constants do not survive a round trip: 600 reads as not bold and is written back
// as 400.
void CopyFont(IFont& target, const QFont& source) {
  check(target.put_Weight(source.bold() ? kBoldWeight : kNormalWeight), "weight");
  check(target.put_Italic(source.italic() ? 1 : 0), "italic style");
  BSTR name = platform::toBstr(source.family().toStdString());
  // The result is held until the name is freed, since check may throw.
  const HRESULT named = target.put_Name(name);
  SysFreeString(name);
  check(named, "name");
  CY size{};
  // Rounded rather than cut off, because a product such as 8.25 * 10000.0 need not be exact in
  // floating point for every size.
  size.int64 = std::llround(source.pointSizeF() * 10000.0);
  check(target.put_Size(size), "size");
  check(target.put_Strikethrough(source.strikeOut() ? 1 : 0), "strikethrough style");
  check(target.put_Underline(source.underline() ? 1 : 0), "underline style");
}

// ---- mouse and keys

bool IsLeftButtonDown() { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; }

// The 0x8000 bit says that the key is down; the low bit of a key state tells its toggle state and
// is ignored.
bool IsShiftKeyDown() { return (platform::keyState(platform::VK_SHIFT) & 0x8000) != 0; }

// ---- points and windows

void GetClientCursorPos(platform::WindowHandle window, platform::Point& point) {
  point = platform::screenToClient(window, platform::cursorPos());
}

void ClientRectToScreen(platform::WindowHandle window, platform::Rect& rect) {
  const platform::Point topLeft = platform::clientToScreen(window, {rect.left, rect.top});
  const platform::Point bottomRight = platform::clientToScreen(window, {rect.right, rect.bottom});
  // Written only after both corners are converted, as the conversions still read the old values.
  rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

int32_t GetClientWidth(platform::WindowHandle window) {
  const platform::Rect client = platform::clientRect(window);
  // With 15 twips per pixel, for example, a client area 800 pixels wide gives 12000.
  return (client.right - client.left) * platform::twipsPerPixelX();
}

int32_t GetClientHeight(platform::WindowHandle window) {
  const platform::Rect client = platform::clientRect(window);
  return (client.bottom - client.top) * platform::twipsPerPixelY();
}

void SetRedraw(platform::WindowHandle window, bool redraw) {
  platform::sendMessage(window, platform::WM_SETREDRAW, redraw ? 1 : 0, 0);
  // Changes made while drawing was off have not been painted, so the whole client area is
  // invalidated, background included.
  if (redraw) platform::invalidateRect(window, nullptr, true);
}

void SelectAllText(QLineEdit& textBox) { textBox.setSelection(0, static_cast<int>(textBox.text().size())); }

void SelectAllText(QTextEdit& textBox) { textBox.selectAll(); }

void ModifyWindowStyle(platform::WindowHandle hWnd, uint32_t lStyle, bool bRemove) {
  const uint32_t style = platform::windowStyle(hWnd);
  // Other style bits are kept: style 5 with bits 4 removed gives 1, and adding them again gives 5.
  platform::setWindowStyle(hWnd, bRemove ? style & ~lStyle : style | lStyle);
}

int32_t TranslateColor(uint32_t color, int32_t) { return platform::translateColor(color); }

// ---- list views and forms

bool SelectListItem(ListView& rListView, const std::string& sText) {
  rListView.Refresh();
  ListItem* item = rListView.FindItem(sText);
  // The previous selection stays when nothing matches.
  if (item == nullptr) return false;
  rListView.setSelectedItem(item);
  item->EnsureVisible();
  return true;
}

void SetColumnHeaderIcon(platform::WindowHandle hWndListView, int32_t iColumn, int32_t iImage) {
  auto* list = dynamic_cast<ListView*>(platform::windowWidget(hWndListView));
  // A null widget also ends here, because dynamic_cast of a null pointer gives null.
  if (list == nullptr || iColumn < 1 || iColumn > list->ColumnHeaders().Count()) return;
  list->ColumnHeaders().Item(iColumn).setIcon(iImage);
}

void ToggleHeaderButtons(ListView& rListView) {
  const auto header = static_cast<platform::WindowHandle>(platform::sendMessage(rListView.hWnd(), LVM_GETHEADER, 0, 0));
  // The remove flag is the bit's present state, so a set bit is cleared and a clear one is set.
  ModifyWindowStyle(header, platform::HDS_BUTTONS, (platform::windowStyle(header) & platform::HDS_BUTTONS) != 0);
  platform::invalidateRect(rListView.hWnd(), nullptr, true);
}

bool IsFormLoaded(const std::string& sFormName) { return Forms::IsFormLoaded(sFormName); }

// ---- shell execution

std::string ShellExecuteErrorText(int32_t code) {
  struct Entry {
    int32_t code;
    int32_t id;
  };
  // Maps failure codes to string ids. Codes not listed, such as 1 or 4, give an empty text
  // although IsShellExecuteError counts them as failures, so callers must expect one.
  static constexpr Entry kTexts[] = {{0, 6000},  {2, 6001},  {3, 6002},  {5, 6004},  {8, 6012},
                                     {11, 6003}, {26, 6014}, {27, 6005}, {28, 6008}, {29, 6007},
                                     {30, 6006}, {31, 6011}, {32, 6009}};
  for (const Entry& entry : kTexts)
    if (entry.code == code) return modResources::LoadResString(entry.id);
  return {};
}

}  // namespace modUtility
