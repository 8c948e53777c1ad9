/*
 * Supplies the dynamo dialogs with plain push buttons, the application's settings and twip
 * conversion.
 */
#include "editors/dynamos/modDialogParts.h"

#include <QPushButton>

#include "editors/IEditorsApplication.h"
#include "platform/window.h"

namespace modDialogParts {

QPushButton* PlainButton(QWidget* parent, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  // Inside a QDialog a button is auto-default unless told otherwise and would become the default
  // on gaining focus.
  button->setAutoDefault(false);
  button->setDefault(false);
  button->resize(80, 24);
  return button;
}

clsSettings* Settings() {
  IEditorsApplication* application = EditorsApplication();
  return application != nullptr ? &application->Settings() : nullptr;
}

// Integer division drops the fraction: at 15 twips per pixel, 100 twips give 6.
int32_t PixelsX(int32_t twips) { return twips / platform::twipsPerPixelX(); }
int32_t PixelsY(int32_t twips) { return twips / platform::twipsPerPixelY(); }

}  // namespace modDialogParts
