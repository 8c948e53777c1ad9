#pragma once
// The script editor: a modal plain-text editor for one script block's report script, with a
// right-click menu of editing commands and of ready-made report calls, run-time tags and
// constants. Opened for a script error, it shows the error's message and marks the failing text
// in bold in the error highlight colour until the text is first changed; the mark lies over the
// text's layout and never becomes part of the document or of its undo history.
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editors/IEditorsApplication.h"
#include "editors/scripts/frmScriptEditorState.h"

class QAction;
class QMenu;
class QPushButton;
class RichTextBox;
class StatusBar;
class clsResizeHandler;
class clsScriptError;
class ScriptErrorMark;

class frmScriptEditor final : public QDialog {
 public:
  // 1 for OK, and sScript then holds the edited text (the same bytes when nothing was changed);
  // 2 for Cancel, Esc or the close box; 0 after a failure shown in the error dialog. sScript is
  // unchanged unless the result is 1.
  static int32_t Display(QWidget* rParent, std::string& sScript, const clsScriptError* rScriptError,
                         IEditorsApplication& application);

  // Looks a keyword up in the help index; true when help was shown. F1 in the text asks it for
  // the selected text or, without a selection, the word at the caret. Until one is set F1 shows
  // nothing.
  using KeywordHelp = std::function<bool(const std::string& keyword)>;
  static void SetKeywordHelp(KeywordHelp help);

  frmScriptEditor(QWidget* owner, IEditorsApplication& application);
  ~frmScriptEditor() override;

  RichTextBox* rtfScript = nullptr;
  StatusBar* staStatus = nullptr;
  std::array<QPushButton*, 2> cmdDone{};
  QMenu* mnuInsert = nullptr;
  QAction* mnuUndo = nullptr;
  QAction* mnuCut = nullptr;
  QAction* mnuCopy = nullptr;
  QAction* mnuPaste = nullptr;
  QAction* mnuDelete = nullptr;

  int32_t Result() const { return result_; }
  frmScriptEditorState::Range Highlight() const { return highlight_; }
  bool HighlightCleared() const { return highlightCleared_; }
  // The menu's states as they are when it opens.
  void UpdateMenuStates();

 protected:
  void reject() override;

 private:
  void BuildMenu();
  void Load(const std::string& sScript, const clsScriptError* rScriptError);
  void HighlightRange(int32_t start, int32_t end);
  void ClearHighlight();
  void rtfScript_Change();
  void rtfScript_KeyDown(int16_t& KeyCode, int32_t Shift);
  void rtfScript_MouseDown(int32_t Button, int32_t Shift, float x, float y);
  void rtfScript_MouseUp(int32_t Button, int32_t Shift, float x, float y);
  void cmdDone_Click(int index);
  void SendToText(uint32_t message);
  void InsertConstant(int32_t (*picker)(QWidget*, std::string&));

  IEditorsApplication& application_;
  std::unique_ptr<clsResizeHandler> resizer_;
  ScriptErrorMark* mark_ = nullptr;
  int32_t result_ = frmScriptEditorState::kCancel;
  bool loading_ = false;
  bool highlightCleared_ = false;
  frmScriptEditorState::Range highlight_;
  // The text as the box gave it back after loading.
  std::string loadedText_;
};
