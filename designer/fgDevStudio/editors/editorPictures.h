#pragma once
// The pictures of the editors' tool buttons and of the page roles, by the designer's resource
// numbers: 131 new, 130 delete, 105 edit, 102 move down, 104 move up; page roles 1 ordinary,
// 2 entry, 3 exit, 4 error. Drawn from the style's standard icons.
#include <cstdint>

#include <QIcon>

namespace editorPictures {

// A null icon for a number that is none of these.
QIcon ToolPicture(int32_t resourceId);
QIcon PageRolePicture(int32_t role);

}  // namespace editorPictures
