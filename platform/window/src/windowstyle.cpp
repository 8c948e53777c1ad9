// Style bits and what they mean for the widgets that have them.
#include "platform/windowstyle.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {

// Dynamic property holding the whole style value. Once set, it takes precedence over what
// impliedStyle reads from the widget.
constexpr const char* kStyleProperty = "fgWindowStyle";
// Object name that tells the validator made here from one set elsewhere.
constexpr const char* kDigitsValidator = "fgDigitsOnly";

uint32_t impliedStyle(QWidget* widget) {
  uint32_t style = 0;
  if (auto* header = qobject_cast<QHeaderView*>(widget); header != nullptr && header->sectionsClickable()) {
    style |= HDS_BUTTONS;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(widget); edit != nullptr && edit->validator() != nullptr &&
                                                     edit->validator()->objectName() == kDigitsValidator) {
    style |= ES_NUMBER;
  }
  return style;
}

// Does nothing when the wanted state already holds. Switching off removes just the validator
// carrying our name; switching on replaces whatever validator was there.
void applyNumbersOnly(QLineEdit* edit, bool on) {
  const QValidator* current = edit->validator();
  const bool ours = current != nullptr && current->objectName() == kDigitsValidator;
  if (on == ours) return;
  if (!on) {
    edit->setValidator(nullptr);
    delete current;
    return;
  }
  // The star also accepts an empty text, so the box can be cleared. The edit is the parent and
  // deletes the validator with itself.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit);
  digits->setObjectName(kDigitsValidator);
  edit->setValidator(digits);
}

}  // namespace

uint32_t windowStyle(WindowHandle window) {
  QWidget* widget = windowWidget(window);
  if (widget == nullptr) return 0;
  const QVariant kept = widget->property(kStyleProperty);
  return kept.isValid() ? kept.toUInt() : impliedStyle(widget);
}

uint32_t setWindowStyle(WindowHandle window, uint32_t style) {
  QWidget* widget = windowWidget(window);
  if (widget == nullptr) return 0;
  // Read before the property is written; afterwards windowStyle would return the new value.
  const uint32_t previous = windowStyle(window);
  widget->setProperty(kStyleProperty, style);
  // The style replaces the old one as a whole, so a bit left out is switched off: 0x40000000 alone
  // makes a clickable header stop answering clicks.
  if (auto* header = qobject_cast<QHeaderView*>(widget)) header->setSectionsClickable((style & HDS_BUTTONS) != 0);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) applyNumbersOnly(edit, (style & ES_NUMBER) != 0);
  return previous;
}

}  // namespace platform
