/*
 * Edits a script in a modal dialog and hands the text back only after OK. Display builds the form,
 * lets Load fill the text box and mark a reported error, then waits until a button or reject ends
 * the modal run with the outcome in result_. The text box's callbacks drive the rest: a change
 * removes the mark, F1 asks the shared help callback, and the right mouse button opens the menu.
 * Editing commands reach the text as window messages, while ready-made calls and constants replace
 * the selection.
 */
#include "editors/scripts/frmScriptEditor.h"

#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cmath>
#include <exception>

#include "editors/editorPictures.h"
#include "editors/scripts/clsScriptError.h"
#include "editors/scripts/frmInsertDate.h"
#include "editors/scripts/frmInsertDateTime.h"
#include "editors/scripts/frmInsertInterval.h"
#include "editors/scripts/frmInsertTime.h"
#include "forms/controls/RichTextBox.h"
#include "forms/controls/StatusBar.h"
#include "forms/frmError.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/clsResizeHandler.h"
#include "shell/clsSettings.h"
#include "shell/modUtility.h"

namespace {

constexpr int32_t kRightButton = 2;
constexpr int16_t kF1 = 112;

// One callback serves all editors. As a function static it is created on first use, so it can be
// set before an editor exists.
frmScriptEditor::KeywordHelp& keywordHelp() {
  static frmScriptEditor::KeywordHelp help;
  return help;
}

// The low byte is red: 0x00FF8000 gives red 0, green 128 and blue 255.
QColor colourOf(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

// Draws one range of the document (document positions) in bold and a colour, as a format of the
// text's layout.
class ScriptErrorMark final : public QSyntaxHighlighter {
 public:
  // The document becomes the highlighter's parent and deletes it, hence the plain pointer in
  // mark_.
  explicit ScriptErrorMark(QTextDocument* document) : QSyntaxHighlighter(document) {}
  // True while the mark itself is being laid out again, which is no change of the text.
  bool Marking() const { return marking_; }
  void Mark(int start, int end, const QColor& colour) {
    start_ = start;
    end_ = end;
    format_.setForeground(colour);
    format_.setFontWeight(QFont::Bold);
    Relayout();
  }
  void Unmark() {
    start_ = end_ = -1;
    Relayout();
  }

 protected:
  // Clips the marked range to this block and shifts it to block positions. For a mark from 12 to
  // 20 and a block at 10 of length 6, from is 12 and to is 16, giving setFormat(2, 4); a following
  // block at 16 of length 8 gets setFormat(0, 4).
  void highlightBlock(const QString&) override {
    const int block = currentBlock().position();
    const int from = std::max(start_, block);
    const int to = std::min(end_, block + currentBlock().length());
    if (start_ >= 0 && from < to) setFormat(from - block, to - from, format_);
  }

 private:
  void Relayout() {
    // The new layout can be reported as a change while it runs; the flag keeps rtfScript_Change
    // from taking it for an edit.
    marking_ = true;
    rehighlight();
    marking_ = false;
  }
  int start_ = -1;
  int end_ = -1;
  QTextCharFormat format_;
  bool marking_ = false;
};

void frmScriptEditor::SetKeywordHelp(KeywordHelp help) { keywordHelp() = std::move(help); }

// The form lives inside the try, so a failure while building, loading or running it ends in the
// error dialog. sScript is written only after the modal run, so such a failure leaves it as it
// was.
int32_t frmScriptEditor::Display(QWidget* rParent, std::string& sScript, const clsScriptError* rScriptError,
                                 IEditorsApplication& application) {
  try {
    frmScriptEditor form(rParent, application);
    form.Load(sScript, rScriptError);
    platform::msgbox::runModal(form);
    if (rParent != nullptr) rParent->update();
    // An untouched text goes back as it came, whatever its line ends.
    if (form.result_ == frmScriptEditorState::kOK && form.rtfScript->Text() != form.loadedText_)
      sScript = form.rtfScript->Text();
    return form.result_;
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
    return 0;
  }
}

frmScriptEditor::frmScriptEditor(QWidget* owner, IEditorsApplication& application)
    : QDialog(owner), application_(application) {
  setObjectName(QStringLiteral("frmScriptEditor"));
  setWindowTitle(QStringLiteral("Script Editor"));
  setWindowIcon(editorPictures::WindowIcon(168));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setSizeGripEnabled(true);
  resize(480, 320);

  rtfScript = new RichTextBox(this);
  rtfScript->setObjectName(QStringLiteral("rtfScript"));
  rtfScript->setGeometry(8, 8, 464, 240);
  mark_ = new ScriptErrorMark(rtfScript->document());
  const char* const captions[] = {"OK", "Cancel"};
  for (int index = 0; index < 2; ++index) {
    cmdDone[index] = new QPushButton(QString::fromUtf8(captions[index]), this);
    cmdDone[index]->setObjectName(QStringLiteral("cmdDone%1").arg(index));
    cmdDone[index]->setGeometry(index == 0 ? 312 : 396, 256, 76, 26);
    connect(cmdDone[index], &QPushButton::clicked, this, [this, index] { cmdDone_Click(index); });
  }
  cmdDone[0]->setDefault(true);
  // OK stays the default button even while Cancel has the focus.
  cmdDone[1]->setAutoDefault(false);
  staStatus = new StatusBar(this);
  staStatus->setObjectName(QStringLiteral("staStatus"));
  // Load writes the error's message to this panel, which it addresses as number 1.
  staStatus->Panels().Add().setAutoSize(sbrSpring);
  staStatus->setGeometry(0, 290, 480, 30);
  BuildMenu();

  rtfScript->addChange([this] { rtfScript_Change(); });
  rtfScript->addKeyDown([this](int16_t& key, int32_t shift) { rtfScript_KeyDown(key, shift); });
  rtfScript->addMouseDown([this](int32_t b, int32_t s, float x, float y) { rtfScript_MouseDown(b, s, x, y); });
  rtfScript->addMouseUp([this](int32_t b, int32_t s, float x, float y) { rtfScript_MouseUp(b, s, x, y); });

  resizer_ = std::make_unique<clsResizeHandler>();
  resizer_->setMinContainerWidth(3000);
  resizer_->setMinContainerHeight(3000);
  resizer_->ControlBehaviour(cmdDone[0], ecbMoveBoth);
  resizer_->ControlBehaviour(cmdDone[1], ecbMoveBoth);
  resizer_->ControlBehaviour(rtfScript, ecbSizeBoth);
  // The status bar keeps to the bottom edge across the whole width.
  resizer_->ControlBehaviour(staStatus, ecbMoveVertical);
  resizer_->ControlBehaviour(staStatus, ecbSizeWidth);
  resizer_->Attach(platform::windowHandle(this));
  // Restored last, with the resizer attached, so that the controls follow the saved size.
  application_.Settings().RestoreFormState(*this);
}

frmScriptEditor::~frmScriptEditor() {
  // An exception leaving a destructor would end the program.
  try {
    resizer_.reset();
    application_.Settings().SaveFormState(*this);
  } catch (const std::exception&) {
    // A placement that cannot be saved is not worth a message on the way out.
  }
}

void frmScriptEditor::BuildMenu() {
  mnuInsert = new QMenu(QStringLiteral("Right Click"), this);
  mnuInsert->setObjectName(QStringLiteral("mnuInsert"));
  const auto command = [this](const char* caption, QKeySequence keys, uint32_t message) {
    QAction* action = mnuInsert->addAction(QString::fromUtf8(caption));
    action->setShortcut(keys);
    // The widget context keeps the keys from acting across the whole window; the focused text box
    // gets them as typed.
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, [this, message] { SendToText(message); });
    return action;
  };
  mnuUndo = command("&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), WM_UNDO);
  mnuInsert->addSeparator();
  mnuCut = command("Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), WM_CUT);
  mnuCopy = command("&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), WM_COPY);
  mnuPaste = command("&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), WM_PASTE);
  mnuDelete = command("&Delete", QKeySequence(Qt::Key_Delete), WM_CLEAR);
  mnuInsert->addSeparator();

  QMenu* report = mnuInsert->addMenu(QStringLiteral("&Insert Tablon Report Method"));
  QMenu* current = nullptr;
  std::string currentName;
  for (const auto& item : frmScriptEditorState::InsertItems()) {
    // A submenu starts when the name differs from the item before. ownLine also picks the parent:
    // the report methods go one level down under report, the run-time tags directly into
    // mnuInsert.
    if (current == nullptr || currentName != item.submenu) {
      currentName = item.submenu;
      const QString name = QString::fromUtf8(item.submenu);
      current = item.ownLine ? report->addMenu(name) : mnuInsert->addMenu(name);
    }
    const std::string text = frmScriptEditorState::InsertedText(item);
    connect(current->addAction(QString::fromUtf8(item.caption)), &QAction::triggered, this,
            [this, text] { rtfScript->setSelText(text); });
  }

  QMenu* constants = mnuInsert->addMenu(QStringLiteral("Insert &Constant"));
  const std::pair<const char*, int32_t (*)(QWidget*, std::string&)> pickers[] = {
      {"Date", &frmInsertDate::Display},
      {"Date/Time", &frmInsertDateTime::Display},
      {"Time", &frmInsertTime::Display},
      {"Interval", &frmInsertInterval::Display}};
  for (const auto& [caption, picker] : pickers)
    connect(constants->addAction(QString::fromUtf8(caption)), &QAction::triggered, this,
            [this, display = picker] { InsertConstant(display); });
}

void frmScriptEditor::Load(const std::string& sScript, const clsScriptError* rScriptError) {
  // Closing in any way other than OK thus counts as Cancel.
  result_ = frmScriptEditorState::kCancel;
  loading_ = true;
  highlightCleared_ = false;
  rtfScript->setText(sScript);
  loadedText_ = rtfScript->Text();
  highlight_ = {};
  if (rScriptError != nullptr) {
    staStatus->Panels()(1).setText(rScriptError->ErrorText());
    // Worked out on the box's own text, since the positions must fit the characters as the box
    // holds them.
    const frmScriptEditorState::Range range = frmScriptEditorState::ErrorRange(rtfScript->Text(), *rScriptError);
    if (range.start >= 0) HighlightRange(range.start, range.end);
  }
  loading_ = false;
}

void frmScriptEditor::HighlightRange(int32_t start, int32_t end) {
  // highlight_ counts as the box does, with CR LF as two characters, while the mark needs document
  // positions, where a line break is one. In a text of ab, CR LF, cd the c is at 4 in the box and
  // at 3 in the document.
  highlight_ = {start, end};
  mark_->Mark(rtfScript->toDocument(start), rtfScript->toDocument(end),
              colourOf(application_.Settings().ErrorHighlightColour()));
}

// highlight_ keeps its range after the mark is gone, so Highlight still reports it;
// HighlightCleared tells whether the text has been changed since.
void frmScriptEditor::ClearHighlight() {
  if (highlight_.start == -1 || highlight_.end == -1) return;
  mark_->Unmark();
}

void frmScriptEditor::rtfScript_Change() {
  // Only the first real edit gets past this line; highlightCleared_ makes the later ones return at
  // once.
  if (loading_ || highlightCleared_ || mark_->Marking()) return;
  ClearHighlight();
  highlightCleared_ = true;
}

void frmScriptEditor::rtfScript_KeyDown(int16_t& KeyCode, int32_t) {
  if (KeyCode != kF1 || !keywordHelp()) return;
  const std::string keyword = rtfScript->SelLength() > 0 ? rtfScript->SelText() : rtfScript->WordAtCaret();
  // Code 0 swallows the key; when no help was shown it stays as it was.
  if (!keyword.empty() && keywordHelp()(keyword)) KeyCode = 0;
}

void frmScriptEditor::rtfScript_MouseDown(int32_t, int32_t, float x, float y) {
  // A selection stays, so that an inserted text replaces it.
  if (rtfScript->SelLength() != 0) return;
  // The mouse position comes in twips and the message takes pixels: at 15 twips per pixel, 305
  // becomes 20. This runs for the right button too, so the caret already stands where a menu item
  // will insert.
  const int32_t px = static_cast<int32_t>(std::lround(x)) / platform::twipsPerPixelX();
  const int32_t py = static_cast<int32_t>(std::lround(y)) / platform::twipsPerPixelY();
  rtfScript->setSelStart(platform::sendMessage(rtfScript->hWnd(), EM_CHARFROMPOS, 0, platform::makeLParam(px, py)));
}

void frmScriptEditor::rtfScript_MouseUp(int32_t Button, int32_t, float, float) {
  if (Button != kRightButton) return;
  UpdateMenuStates();
  mnuInsert->popup(QCursor::pos());
}

void frmScriptEditor::UpdateMenuStates() {
  const platform::WindowHandle text = rtfScript->hWnd();
  mnuUndo->setEnabled(platform::sendMessage(text, EM_CANUNDO, 0, 0) == 1);
  mnuPaste->setEnabled(platform::sendMessage(text, EM_CANPASTE, 1, 0) != 0);
  const bool selected = rtfScript->SelLength() > 0;
  mnuCut->setEnabled(selected);
  mnuCopy->setEnabled(selected);
  mnuDelete->setEnabled(selected);
}

void frmScriptEditor::SendToText(uint32_t message) { platform::sendMessage(rtfScript->hWnd(), message, 0, 0); }

void frmScriptEditor::InsertConstant(int32_t (*picker)(QWidget*, std::string&)) {
  std::string constant;
  // After a cancelled picker the selection must stay; replacing it with the empty constant would
  // delete it.
  if (picker(this, constant) == frmInsertConstantState::kOK) rtfScript->setSelText(constant);
}

void frmScriptEditor::cmdDone_Click(int index) {
  result_ = index == 0 ? frmScriptEditorState::kOK : frmScriptEditorState::kCancel;
  // The result is set before hide ends the modal run; going through reject would turn it back into
  // Cancel.
  hide();
}

void frmScriptEditor::reject() {
  result_ = frmScriptEditorState::kCancel;
  QDialog::reject();
}
