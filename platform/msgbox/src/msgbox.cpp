/*
 * Maps Windows message box styles to buttons, icons and answers, and passes boxes, modal forms and
 * beeps to one exchangeable backend. The free functions copy the shared backend pointer under a
 * lock and call the backend after releasing it. The scripted backend records requests and plays
 * queued answers and form actions in order; the Qt backend shows real dialogs. Both use
 * cancelAnswerOf when no other answer is at hand.
 */
#include "platform/msgbox.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <mutex>

#include "platform/window.h"

namespace platform::msgbox {

namespace {
std::mutex backendLock;
std::shared_ptr<MessageBoxBackend> current;
}  // namespace

std::vector<int32_t> buttonsOf(uint32_t style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

Icon iconOf(uint32_t style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return Icon::error;
    case MB_ICONQUESTION: return Icon::question;
    case MB_ICONEXCLAMATION: return Icon::warning;
    case MB_ICONASTERISK: return Icon::information;
    default: return Icon::none;
  }
}

// The default bits shifted down by 8 are an index into the set: MB_YESNOCANCEL with MB_DEFBUTTON2
// (0x100) gives 1, so IDNO. front() is valid because buttonsOf returns at least one button.
int32_t defaultAnswerOf(uint32_t style) {
  const std::vector<int32_t> buttons = buttonsOf(style);
  const size_t index = (style & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

// Each answer here is also in the set buttonsOf gives for that style. The Qt box needs this to
// find its escape button, so change both switches together.
int32_t cancelAnswerOf(uint32_t style) {
  switch (style & MB_TYPEMASK) {
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
  }
}

void setBackend(std::shared_ptr<MessageBoxBackend> backend) {
  std::lock_guard<std::mutex> hold(backendLock);
  current = std::move(backend);
}

std::shared_ptr<MessageBoxBackend> backend() {
  std::lock_guard<std::mutex> hold(backendLock);
  return current;
}

int32_t messageBox(const Request& request) {
  // The copied pointer keeps the backend alive while its box is open, even if setBackend replaces
  // it meanwhile.
  const auto chosen = backend();
  return chosen ? chosen->messageBox(request) : cancelAnswerOf(request.style);
}

int32_t runModal(QDialog& form) {
  const auto chosen = backend();
  if (chosen) return chosen->runModal(form);
  // The form is never shown; reject() overwrites a result left from earlier use.
  form.reject();
  return form.result();
}

void messageBeep(uint32_t sound) {
  if (const auto chosen = backend()) chosen->messageBeep(sound);
}

// ---- scripted

int32_t ScriptedMessageBoxes::messageBox(const Request& request) {
  boxes.push_back(request);
  if (answers.empty()) return cancelAnswerOf(request.style);
  const int32_t answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

int32_t ScriptedMessageBoxes::runModal(QDialog& form) {
  forms.push_back(form.windowTitle().toStdString());
  QPointer<QDialog> guard(&form);
  // Clears an old Accepted, which would otherwise be returned if the action merely hid the form.
  form.setResult(QDialog::Rejected);
  form.show();
  QApplication::processEvents();
  if (!formActions.empty()) {
    // Taken off the queue before it runs, so a form opened from inside the action gets the next
    // action, not this one again.
    auto action = std::move(formActions.front());
    formActions.erase(formActions.begin());
    action(form);
    QApplication::processEvents();
  }
  // The action may have destroyed the form; the QPointer is then null and form must not be
  // touched.
  if (guard.isNull()) return QDialog::Rejected;
  if (form.isVisible()) form.reject();
  return form.result();
}

void ScriptedMessageBoxes::messageBeep(uint32_t sound) { beeps.push_back(sound); }

// ---- Qt

namespace {

QMessageBox::StandardButton qtButtonOf(int32_t answer) {
  switch (answer) {
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon qtIconOf(Icon icon) {
  switch (icon) {
    case Icon::error: return QMessageBox::Critical;
    case Icon::question: return QMessageBox::Question;
    case Icon::warning: return QMessageBox::Warning;
    case Icon::information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

int32_t QtMessageBoxes::messageBox(const Request& request) {
  QMessageBox box(platform::windowWidget(request.owner));
  box.setWindowTitle(QString::fromStdString(request.caption));
  box.setText(QString::fromStdString(request.text));
  box.setIcon(qtIconOf(iconOf(request.style)));
  // Maps the created buttons back to Windows answers, since Qt numbers its standard buttons
  // differently.
  std::vector<std::pair<QAbstractButton*, int32_t>> pressed;
  for (int32_t answer : buttonsOf(request.style)) {
    QPushButton* button = box.addButton(qtButtonOf(answer));
    pressed.emplace_back(button, answer);
    if (answer == defaultAnswerOf(request.style)) box.setDefaultButton(button);
    if (answer == cancelAnswerOf(request.style)) box.setEscapeButton(button);
  }
  box.exec();
  for (const auto& [button, answer] : pressed)
    if (box.clickedButton() == button) return answer;
  // Reached when the box closed without one of these buttons being recorded as clicked.
  return cancelAnswerOf(request.style);
}

int32_t QtMessageBoxes::runModal(QDialog& form) { return form.exec(); }

void QtMessageBoxes::messageBeep(uint32_t) { QApplication::beep(); }

}  // namespace platform::msgbox
