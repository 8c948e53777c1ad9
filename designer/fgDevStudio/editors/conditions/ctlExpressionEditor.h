#pragma once
// The condition editor: the parts of a condition as rows of a list, one row edited at a time in
// four boxes (field name, operator, value, logical operator) that offer the fields of the page's
// HTML forms and their values. It edits its own copies of the parts (ctlExpressionEditorState
// decides; this control shows it and forwards the user's input).
#include <QWidget>
#include <cstdint>

#include "editors/conditions/ctlExpressionEditorState.h"

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QToolButton;

class ctlExpressionEditor final : public QWidget {
 public:
  explicit ctlExpressionEditor(QWidget* parent = nullptr);
  ~ctlExpressionEditor() override;

  // Copies of the condition's parts; the list is rebuilt.
  void Expression(IFAExpression& rExpression);
  // A clsExpression over the editor's own parts, not a copy.
  platform::ComPtr<clsExpression> Expression() const { return state_.Expression(); }
  const std::string& HTMLFile() const { return state_.HTMLFile(); }
  void HTMLFile(const std::string& sFile) { state_.HTMLFile(sFile); }
  bool ParseHTMLFile() { return state_.ParseHTMLFile(); }

  ctlExpressionEditorState& State() { return state_; }

  QLabel* lblName = nullptr;
  QLabel* lblValue = nullptr;
  QComboBox* cboEdit[4] = {};
  QFrame* fraParts = nullptr;
  QListWidget* lstExprParts = nullptr;
  QToolButton* cmdScriptActions[4] = {};

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void cboEdit_Change(int32_t index, const QString& text);
  void cboEdit_Click(int32_t index, int32_t listIndex);
  void lstExprParts_Click(int32_t row);
  void cmdScriptActions_Click(int32_t index);
  // Shows the state in the controls, without raising their events.
  void showState();
  template <class Action>
  void guarded(Action action);

  ctlExpressionEditorState state_;
  bool showing_ = false;
};
