#pragma once
// What the designer's fixed dialogs share: twips to pixels, object names for the controls the
// Part's names give, the window flags of a fixed dialog and centring on the owner.
#include <QString>
#include <QWidget>
#include <cstdint>

namespace modFormLayout {

int px(int32_t twips);
int py(int32_t twips);

// A fixed-size dialog without minimise and maximise boxes (a dialog stays out of the task bar).
inline constexpr Qt::WindowFlags kFixedDialog = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

template <class W>
W* named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Centres the form on its owner's window; a form without owner stays where it is.
void CenterOnOwner(QWidget& form);

}  // namespace modFormLayout
