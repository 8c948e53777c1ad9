/*
 * Shows a condition as a row of four combo boxes above a list of its parts, with four buttons that
 * add, delete and move parts. The widgets decide nothing themselves: each user action goes to the
 * state object, and showState then copies the whole state back into the widgets. That copying runs
 * with signals blocked, so it is not taken for new user input. Actions pass through guarded, which
 * refreshes the widgets after each of them.
 */
#include "editors/conditions/ctlExpressionEditor.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>
#include <exception>

#include "editors/editorPictures.h"
#include "editors/modEditorErrors.h"
#include "shell/modDebug.h"

using State = ctlExpressionEditorState;

namespace {

// Pictures and tips are indexed by button number, which is also cast to State::Action, so both
// arrays must keep the order of that enumeration.
constexpr int32_t kPictures[4] = {131, 130, 102, 104};
const char* const kTips[4] = {"New", "Delete", "Move Down", "Move Up"};

}  // namespace

ctlExpressionEditor::ctlExpressionEditor(QWidget* parent) : QWidget(parent) {
  modDebug::DebugTrace("<ExpressionEditor UserControl_Initialize>");
  setObjectName(QStringLiteral("ctlExpressionEditor"));
  resize(440, 230);
  QFont font(QStringLiteral("Courier New"));
  font.setPointSizeF(9.75);

  lblName = new QLabel(QStringLiteral("Name:"), this);
  lblName->setGeometry(4, 2, 200, 16);
  lblValue = new QLabel(QStringLiteral("Value:"), this);
  lblValue->setGeometry(250, 2, 120, 16);
  const int lefts[4] = {4, 180, 250, 376};
  const int widths[4] = {170, 64, 120, 60};
  // The index doubles as State::Box, so positions, widths and handlers all depend on the same
  // order. The name and value boxes take typed text, the other two offer only their list.
  for (int32_t index = 0; index < 4; ++index) {
    QComboBox* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("cboEdit%1").arg(index));
    box->setEditable(index == State::kName || index == State::kValue);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setFont(font);
    box->setGeometry(lefts[index], 20, widths[index], 24);
    box->setEnabled(false);
    cboEdit[index] = box;
    if (box->isEditable())
      connect(box, &QComboBox::editTextChanged, this, [this, index](const QString& text) { cboEdit_Change(index, text); });
    // activated fires only when the user picks an item, not when code sets the index. In an
    // editable box a pick that alters the text raises editTextChanged first, so ChangeText runs
    // before ChooseItem.
    connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, index](int item) { cboEdit_Click(index, item); });
  }

  fraParts = new QFrame(this);
  fraParts->setFrameStyle(QFrame::Box | QFrame::Sunken);
  fraParts->setGeometry(4, 50, 432, 176);
  lstExprParts = new QListWidget(fraParts);
  lstExprParts->setObjectName(QStringLiteral("lstExprParts"));
  lstExprParts->setFont(font);
  lstExprParts->setGeometry(4, 4, 392, 168);
  // The selection, not the current row: a list taking the focus makes its first row current
  // without the user choosing it.
  connect(lstExprParts, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> chosen = lstExprParts->selectedItems();
    if (!chosen.isEmpty()) lstExprParts_Click(lstExprParts->row(chosen.front()));
  });
  for (int32_t index = 0; index < 4; ++index) {
    QToolButton* button = new QToolButton(fraParts);
    button->setObjectName(QStringLiteral("cmdScriptActions%1").arg(index));
    button->setToolTip(QString::fromLatin1(kTips[index]));
    button->setGeometry(400, 4 + index * 30, 28, 26);
    button->setEnabled(index == State::kNew);
    cmdScriptActions[index] = button;
    connect(button, &QToolButton::clicked, this, [this, index] { cmdScriptActions_Click(index); });
  }
}

ctlExpressionEditor::~ctlExpressionEditor() { modDebug::DebugTrace("<ExpressionEditor UserControl_Terminate>"); }

// Runs outside guarded, so an exception from the state reaches the caller and the widgets keep
// what they showed.
void ctlExpressionEditor::Expression(IFAExpression& rExpression) {
  state_.SetExpression(rExpression);
  showState();
}

void ctlExpressionEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A further show event without a hide in between is ignored, so the state's Show runs once for
  // each time the control appears.
  if (showing_) return;
  showing_ = true;
  modDebug::DebugTrace("<ExpressionEditor UserControl_Show>");
  guarded([&] {
    state_.Show();
    for (int32_t index = 0; index < 4; ++index) cmdScriptActions[index]->setIcon(editorPictures::ToolPicture(kPictures[index]));
    showState();
  });
}

void ctlExpressionEditor::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!showing_) return;
  showing_ = false;
  modDebug::DebugTrace("<ExpressionEditor UserControl_Hide>");
}

// The widgets are filled again once Guarded returns, so typed text or a selection that the state
// did not take over is replaced by what the state holds.
template <class Action>
void ctlExpressionEditor::guarded(Action action) {
  modEditorErrors::Guarded(action);
  showState();
}

void ctlExpressionEditor::cboEdit_Change(int32_t index, const QString& text) {
  guarded([&] { state_.ChangeText(static_cast<State::Box>(index), text.toStdString()); });
}

void ctlExpressionEditor::cboEdit_Click(int32_t index, int32_t listIndex) {
  guarded([&] { state_.ChooseItem(static_cast<State::Box>(index), listIndex); });
}

void ctlExpressionEditor::lstExprParts_Click(int32_t row) {
  // row answers -1 for an item that is not in the list; such a row never reaches the state.
  if (row < 0) return;
  guarded([&] { state_.SelectRow(row); });
}

void ctlExpressionEditor::cmdScriptActions_Click(int32_t index) {
  guarded([&] { state_.RunAction(static_cast<State::Action>(index)); });
  // A new part is meant to be typed in at once, so the name box takes the focus; after deleting or
  // moving, the list keeps it for the next key or click.
  if (index == State::kNew)
    cboEdit[State::kName]->setFocus();
  else
    lstExprParts->setFocus();
}

void ctlExpressionEditor::showState() {
  for (int32_t index = 0; index < 4; ++index) {
    QComboBox* box = cboEdit[index];
    // Without the blocker, setting the text below would call cboEdit_Change, which ends in
    // showState again.
    const QSignalBlocker quiet(box);
    const State::ComboBox& shown = state_.EditBox(static_cast<State::Box>(index));
    QStringList items;
    for (const std::string& item : shown.items) items << QString::fromStdString(item);
    QStringList current;
    for (int i = 0; i < box->count(); ++i) current << box->itemText(i);
    // The list is refilled only when it differs, because clear also empties the edit text and
    // would disturb a user who is typing.
    if (current != items) {
      box->clear();
      box->addItems(items);
    }
    if (box->isEditable()) {
      const QString text = QString::fromStdString(shown.text);
      // Setting even equal text would move the cursor to the end; after a key typed in the middle
      // of a word, the next one would land in the wrong place.
      if (box->currentText() != text) box->setEditText(text);
    } else {
      // A listIndex of -1 leaves the box with no item chosen.
      box->setCurrentIndex(shown.listIndex);
    }
    box->setEnabled(shown.enabled);
    // Disabled boxes take the button face, enabled ones the window's background.
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, palette().color(shown.enabled ? QPalette::Base : QPalette::Button));
    box->setPalette(colours);
  }
  {
    const QSignalBlocker quiet(lstExprParts);
    const std::vector<std::string>& rows = state_.Rows();
    // Items are rebuilt only when their number changes, for example from three rows to two. With
    // an equal number, just the texts that differ are replaced below, so the item objects survive
    // a click or a move.
    if (lstExprParts->count() != static_cast<int>(rows.size())) {
      lstExprParts->clear();
      for (const std::string& row : rows) lstExprParts->addItem(QString::fromStdString(row));
    }
    for (int i = 0; i < lstExprParts->count(); ++i) {
      const QString text = QString::fromStdString(rows[static_cast<size_t>(i)]);
      if (lstExprParts->item(i)->text() != text) lstExprParts->item(i)->setText(text);
    }
    lstExprParts->setCurrentRow(state_.SelectedRow());
    // A negative row means that no part is selected, so the highlight must go as well.
    if (state_.SelectedRow() < 0) lstExprParts->clearSelection();
  }
  cmdScriptActions[State::kNew]->setEnabled(true);
  cmdScriptActions[State::kDelete]->setEnabled(state_.DeleteEnabled());
  cmdScriptActions[State::kMoveDown]->setEnabled(state_.MoveDownEnabled());
  cmdScriptActions[State::kMoveUp]->setEnabled(state_.MoveUpEnabled());
}
