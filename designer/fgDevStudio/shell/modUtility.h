#pragma once
// Small helpers of the whole designer: texts, placeholders, fonts, points, window sizes, mouse
// and key states, colours and the texts of shell-execution errors.
#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/window.h"

class IFont;
class ListView;
class QFont;
class QLineEdit;
class QTextEdit;

namespace modUtility {

// ---- placeholders

// Fills the placeholders of text: each argument in turn replaces the first "%s" of the text as
// it stands, searched from its beginning; surplus arguments change nothing and surplus
// placeholders stay.
std::string FormatString(std::string text, const std::vector<std::string>& arguments);

// An argument as text: texts as they are, numbers in decimal.
inline std::string ArgumentText(const std::string& value) { return value; }
inline std::string ArgumentText(const char* value) { return value; }
inline std::string ArgumentText(bool value) { return value ? "True" : "False"; }
template <class T>
  requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
std::string ArgumentText(T value) {
  if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else {
    std::ostringstream text;
    text.precision(15);
    text << value;
    return text.str();
  }
}

template <class... Arguments>
std::string FormatString(const std::string& text, const Arguments&... arguments) {
  return FormatString(text, std::vector<std::string>{ArgumentText(arguments)...});
}

// String id of the designer's table, filled. Throws when the table has no such string.
std::string FormatResString(int32_t id, const std::vector<std::string>& arguments);
template <class... Arguments>
std::string FormatResString(int32_t id, const Arguments&... arguments) {
  return FormatResString(id, std::vector<std::string>{ArgumentText(arguments)...});
}

// ---- texts

// Every occurrence of what (not empty) replaced by with, from the left; what a replacement put in
// is not searched again.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with);

// The text up to its first NUL character.
std::string TrimNull(const std::string& text);
// The folder separator of this system is "/" (modFileSystem holds the path rules): the text
// followed by "/" unless it ends with one; the empty text gives "/".
std::string AddBackslash(const std::string& text);
// Without its final "/" when it has one, except the root folder "/" itself, which stays whole as
// a drive's root did.
std::string RemoveBackslash(const std::string& text);

// ---- fonts: bold, italic, name, size, strikethrough and underline, in that order

void CopyFont(QFont& target, const QFont& source);
// A standard font object is bold from weight 700; writing one gives it weight 700 or 400. A
// font object that refuses a property throws.
void CopyFont(QFont& target, IFont& source);
void CopyFont(IFont& target, const QFont& source);

// ---- mouse and keys

// Bit 1 of a mouse-button mask.
constexpr bool IsLeftButton(int32_t button) { return (button & 1) != 0; }
// Bit 2 of a key-state mask.
constexpr bool IsCtrlPressed(int32_t shift) { return (shift & 2) != 0; }
bool IsLeftButtonDown();
bool IsShiftKeyDown();

// ---- points and windows (pixels from the system, twips for forms)

// x in the low 32 bits, y in the high 32 bits.
constexpr uint64_t MakePoint(int32_t x, int32_t y) {
  return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}
// The mouse cursor in the window's client co-ordinates.
void GetClientCursorPos(platform::WindowHandle window, platform::Point& point);
void ClientRectToScreen(platform::WindowHandle window, platform::Rect& rect);
int32_t GetClientWidth(platform::WindowHandle window);
int32_t GetClientHeight(platform::WindowHandle window);
// Switches drawing of the window off or on; switched on, the window shows its new content.
void SetRedraw(platform::WindowHandle window, bool redraw);

void SelectAllText(QLineEdit& textBox);
void SelectAllText(QTextEdit& textBox);

// Adds the style bits to the window's style, or takes them away when bRemove is true.
void ModifyWindowStyle(platform::WindowHandle hWnd, uint32_t lStyle, bool bRemove);

// ---- list views and forms

// Repaints the list, finds the item with that text (the list's own find), selects it and
// scrolls it into view; false when there is none.
bool SelectListItem(ListView& rListView, const std::string& sText);
// Shows image iImage (from 1) of the header's image list at the right of column iColumn's text
// (from 1); 0 shows none. A window that is no list view or a column it lacks changes nothing.
void SetColumnHeaderIcon(platform::WindowHandle hWndListView, int32_t iColumn, int32_t iImage);
// Flips whether the list's column headers act as buttons, and redraws the list.
void ToggleHeaderButtons(ListView& rListView);
// True when a loaded form has exactly that name (letter case counts).
bool IsFormLoaded(const std::string& sFormName);

// An automation colour (system colours included) as plain RGB; -1 when it cannot be translated.
// The palette is not looked at.
int32_t TranslateColor(uint32_t color, int32_t palette = 0);

// ---- shell execution

// A result of 32 or less is a failure.
constexpr bool IsShellExecuteError(int32_t code) { return code <= 32; }
// The designer's text of a failure code; empty for a code it has none for.
std::string ShellExecuteErrorText(int32_t code);

}  // namespace modUtility
