/*
 * Converts twips to pixels for each axis and centres a form on its owner's top-level window.
 */
#include "forms/modFormLayout.h"

#include "platform/window.h"

namespace modFormLayout {

// Integer division drops the remainder: at 15 twips a pixel, 100 twips give 6 pixels.
int px(int32_t twips) { return twips / platform::twipsPerPixelX(); }
int py(int32_t twips) { return twips / platform::twipsPerPixelY(); }

void CenterOnOwner(QWidget& form) {
  QWidget* owner = form.parentWidget();
  if (owner == nullptr) return;
  QRect frame = form.frameGeometry();
  frame.moveCenter(owner->window()->frameGeometry().center());
  form.move(frame.topLeft());
}

}  // namespace modFormLayout
