#pragma once
// Message boxes and modal forms behind one backend. A message box is asked with the system's
// style word (button set, icon and default button in one number) and answers with the number of
// the button pressed. A modal form is a dialog the caller built; the backend runs it and gives
// its result. The designer installs the Qt backend; tests install the scripted one, which
// records every request and answers as told, so no test waits on a modal window. Without a
// backend every box takes its cancelling answer and every form is rejected.
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;

namespace platform::msgbox {

using WindowHandle = int32_t;  // a handle of the window layer; 0 names none

// Button sets (the low four bits).
constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5;
// Icons (bits 4 to 7).
constexpr uint32_t MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
                   MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONERROR = MB_ICONHAND, MB_ICONSTOP = MB_ICONHAND, MB_ICONWARNING = MB_ICONEXCLAMATION,
                   MB_ICONINFORMATION = MB_ICONASTERISK;
// Default button (bits 8 to 11).
constexpr uint32_t MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFBUTTON4 = 0x300;
// Modality; every box here is modal to the application.
constexpr uint32_t MB_APPLMODAL = 0x0000, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;
// The masks of the three fields.
constexpr uint32_t MB_TYPEMASK = 0xF, MB_ICONMASK = 0xF0, MB_DEFMASK = 0xF00;

// Answers.
constexpr int32_t IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// The sound of a message beep: one of the icon values, or 0xFFFFFFFF for the simple beep.
constexpr uint32_t MB_SIMPLEBEEP = 0xFFFFFFFFu;

enum class Icon { none, error, question, warning, information };

struct Request {
  WindowHandle owner = 0;
  std::string text;
  std::string caption;
  uint32_t style = MB_OK;
};

// The buttons of a style, in their order on the box (an unknown set is OK alone).
std::vector<int32_t> buttonsOf(uint32_t style);
Icon iconOf(uint32_t style);
// The answer of the default button; the first button when the style names one past the set.
int32_t defaultAnswerOf(uint32_t style);
// What closing the box without a choice answers: Cancel when the set has it, else OK, No or
// Abort, the answer that goes on with nothing done.
int32_t cancelAnswerOf(uint32_t style);

class MessageBoxBackend {
 public:
  virtual ~MessageBoxBackend() = default;
  // The button pressed.
  virtual int32_t messageBox(const Request& request) = 0;
  // Runs the form until it hides; its result (QDialog::Accepted is 1, Rejected 0).
  virtual int32_t runModal(QDialog& form) = 0;
  virtual void messageBeep(uint32_t sound) = 0;
};

// The process's backend; null answers as the header says.
void setBackend(std::shared_ptr<MessageBoxBackend> backend);
std::shared_ptr<MessageBoxBackend> backend();

// Through the process's backend.
int32_t messageBox(const Request& request);
int32_t runModal(QDialog& form);
void messageBeep(uint32_t sound);

// The scripted backend of tests.
class ScriptedMessageBoxes : public MessageBoxBackend {
 public:
  // Answers of the message boxes in turn; an empty queue takes the box's cancelling answer.
  std::vector<int32_t> answers;
  // What the user does on each modal form in turn. The form is shown (not modally) before the
  // action runs; a form still visible after its action is rejected. An empty queue rejects.
  std::vector<std::function<void(QDialog& form)>> formActions;

  std::vector<Request> boxes;          // every message box asked
  std::vector<std::string> forms;      // the caption of every form run
  std::vector<uint32_t> beeps;

  int32_t messageBox(const Request& request) override;
  int32_t runModal(QDialog& form) override;
  void messageBeep(uint32_t sound) override;
};

// The designer's backend: QMessageBox, the forms' own modal loop, the application's beep.
class QtMessageBoxes : public MessageBoxBackend {
 public:
  int32_t messageBox(const Request& request) override;
  int32_t runModal(QDialog& form) override;
  void messageBeep(uint32_t sound) override;
};

}  // namespace platform::msgbox
