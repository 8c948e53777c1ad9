#include "editors/editorPictures.h"

#include <QApplication>
#include <QStyle>

namespace editorPictures {

namespace {

QIcon standard(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }

}  // namespace

QIcon ToolPicture(int32_t resourceId) {
  switch (resourceId) {
    case 131: return standard(QStyle::SP_FileIcon);
    case 130: return standard(QStyle::SP_DialogDiscardButton);
    case 105: return standard(QStyle::SP_FileDialogDetailedView);
    case 102: return standard(QStyle::SP_ArrowDown);
    case 104: return standard(QStyle::SP_ArrowUp);
    default: return {};
  }
}

QIcon PageRolePicture(int32_t role) {
  switch (role) {
    case 1: return standard(QStyle::SP_FileIcon);
    case 2: return standard(QStyle::SP_MediaPlay);
    case 3: return standard(QStyle::SP_MediaStop);
    case 4: return standard(QStyle::SP_MessageBoxCritical);
    default: return {};
  }
}

}  // namespace editorPictures
