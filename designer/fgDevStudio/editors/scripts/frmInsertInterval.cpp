/*
 * Lets the user type an interval into five digits-only boxes and returns it as constant text.
 * Texts gathers the boxes in the index order of frmInsertConstantState, and both the check in
 * Accepts and the text from ConstantText start from that array. Box maps an index back to its
 * widget, so a failing index leads to the box the user has to correct.
 */
#include "editors/scripts/frmInsertInterval.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include "forms/frmError.h"
#include "platform/windowstyle.h"
#include "shell/modUtility.h"

using State = frmInsertConstantState;

int32_t frmInsertInterval::Display(QWidget* rParent, std::string& rNewConstant) {
  return Run<frmInsertInterval>(rParent, rNewConstant);
}

frmInsertInterval::frmInsertInterval(QWidget* owner) : frmConstantPicker(owner, "Insert Interval", true) {
  auto* row = new QHBoxLayout;
  // Each box starts at 0, so an untouched form reads as zeros and not as empty texts.
  const auto box = [&](QLineEdit*& target, const char* name, int length) {
    target = new QLineEdit(QStringLiteral("0"), this);
    target->setObjectName(QString::fromUtf8(name));
    target->setMaxLength(length);
    target->setAlignment(Qt::AlignRight);
    // Room for one digit more than the maximum, plus 12 pixels: a three-digit box is four zeros
    // wide plus 12.
    target->setFixedWidth(target->fontMetrics().horizontalAdvance(QString(length + 1, QLatin1Char('0'))) + 12);
    // Typing anything but digits is refused.
    modUtility::ModifyWindowStyle(platform::windowHandle(target), platform::ES_NUMBER, false);
    target->installEventFilter(this);
    row->addWidget(target);
  };
  const auto separator = [&](const char* text) { row->addWidget(new QLabel(QString::fromUtf8(text), this)); };
  box(txtDays, "txtDays", 3);
  box(txtHours, "txtHours", 2);
  separator(":");
  box(txtMinutes, "txtMinutes", 2);
  separator(":");
  box(txtSeconds, "txtSeconds", 2);
  separator(".");
  box(txtMilliseconds, "txtMilliseconds", 3);
  row->addStretch();
  Body()->addWidget(new QLabel(QStringLiteral("(ddd hh:mm:ss.nnn)"), this));
  Body()->addLayout(row);
  Finish();
}

QLineEdit* frmInsertInterval::Box(int index) const {
  switch (index) {
    case State::kDays: return txtDays;
    case State::kHours: return txtHours;
    case State::kMinutes: return txtMinutes;
    case State::kSeconds: return txtSeconds;
    default: return txtMilliseconds;
  }
}

State::IntervalTexts frmInsertInterval::Texts() const {
  State::IntervalTexts texts;
  // The loop relies on kDays to kMilliseconds being consecutive.
  for (int index = State::kDays; index <= State::kMilliseconds; ++index)
    texts[index] = Box(index)->text().toStdString();
  return texts;
}

std::string frmInsertInterval::ConstantText() const { return State::IntervalText(Texts()); }

bool frmInsertInterval::Accepts() {
  const int failing = State::FirstInvalidIntervalBox(Texts());
  if (failing < 0) return true;
  QLineEdit* box = Box(failing);
  box->setFocus();
  // Setting the focus would not select the text of a box that already has it, since no FocusIn
  // event arrives then.
  modUtility::SelectAllText(*box);
  frmError::Display(1, 1052, std::string());
  return false;
}

bool frmInsertInterval::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // With the old digits selected, typing replaces them.
    if (auto* box = qobject_cast<QLineEdit*>(watched)) modUtility::SelectAllText(*box);
  }
  return frmConstantPicker::eventFilter(watched, event);
}
