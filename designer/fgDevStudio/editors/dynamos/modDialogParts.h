#pragma once
// Small pieces the dynamo editors' dialogs share.
#include <cstdint>

class QPushButton;
class QWidget;
class clsSettings;

namespace modDialogParts {

// A push button that is never the default one, so Enter stays with the texts.
QPushButton* PlainButton(QWidget* parent, const char* caption);
// The application's settings; null without an application object.
clsSettings* Settings();
// Twips in the screen's pixels.
int32_t PixelsX(int32_t twips);
int32_t PixelsY(int32_t twips);

}  // namespace modDialogParts
