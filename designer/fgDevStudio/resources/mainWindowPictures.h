#pragma once
// The main window's pictures, drawn by the program: the page icons of the workspace, the drawing
// tools, the standard tool bar, the status bar's activity pictures and the workspace's pointers.
#include <cstdint>
#include <string>

class QImage;
class QPixmap;

namespace mainWindowPictures {

// 32 x 32; 1 normal, 2 entry, 3 exit, 4 error page.
QPixmap PageIcon(int32_t role);
// 16 x 16; 1 select, 2 pan, 3 magnify, 4 insert page, 5 create link.
QPixmap ToolPicture(int32_t tool);
// 16 x 16; the 13 standard tool bar pictures in the order of their buttons.
QPixmap ToolbarPicture(int32_t index);
// 16 x 16; "RecycleBin16x16" or "HardDrive16x16".
QPixmap StatusPicture(const std::string& key);

enum class Cursor { Pan, Grab, Insert, Link, SelfLink };
// 32 x 32 on a transparent ground; the hot spot is the centre.
QImage CursorPicture(Cursor cursor);

}  // namespace mainWindowPictures
