#pragma once
// The pictures of the editors, by the designer's resource numbers: the tool buttons 131 new,
// 130 delete, 105 edit, 102 move down, 104 move up (16 x 16); the window icon 168 of the script
// windows; the page roles 1 ordinary, 2 entry, 3 exit, 4 error (the main window's page icons).
// Drawn by the program.
#include <cstdint>

#include <QIcon>

namespace editorPictures {

// A null icon for a number that is none of these.
QIcon ToolPicture(int32_t resourceId);
QIcon WindowIcon(int32_t resourceId);
QIcon PageRolePicture(int32_t role);

}  // namespace editorPictures
