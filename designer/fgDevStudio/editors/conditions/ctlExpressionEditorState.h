#pragma once
// What the condition editor decides without drawing: its parts (its own FAExpressionPart
// copies), the rows of its list, the four edit boxes (field name, operator, value, logical
// operator) with their lists, the enabling of boxes and buttons, and the field names and values
// of the page's HTML forms. The control forwards its events here and shows the state; a box's
// text set here counts as that box's change, as a combo box reports one. Failing servers throw
// std::runtime_error.
#include <cstdint>
#include <string>
#include <vector>

#include "FGAUTOHTMLDOCMODELLib.h"
#include "FGAUTOMODELLib.h"
#include "IObjectVector.h"
#include "editors/conditions/clsExpression.h"
#include "platform/com/comptr.h"

class ctlExpressionEditorState {
 public:
  // The four boxes, by their control index.
  enum Box : int32_t { kName = 0, kOperator = 1, kValue = 2, kLogical = 3 };
  // The picture buttons, by their control index.
  enum Action : int32_t { kNew = 0, kDelete = 1, kMoveDown = 2, kMoveUp = 3 };

  struct ComboBox {
    std::vector<std::string> items;
    std::vector<int32_t> itemData;  // the operator codes of the two drop-down lists
    std::string text;
    int32_t listIndex = -1;  // the selected item of a drop-down list
    bool enabled = false;
  };

  ctlExpressionEditorState();

  // Holds a new part per part of the condition (Parts(1), Parts(2), ... until nothing comes),
  // with its four values copied, and rebuilds the list.
  void SetExpression(IFAExpression& rExpression);
  // A new clsExpression over this editor's own parts vector, not a copy.
  platform::ComPtr<clsExpression> Expression() const;

  const std::string& HTMLFile() const { return htmlFile_; }
  void HTMLFile(const std::string& sFile) { htmlFile_ = sFile; }
  // Parses HTMLFile into the page; false when it is empty or the parse fails in any way.
  bool ParseHTMLFile();

  // The control is shown: boxes filled, buttons updated, boxes disabled, no row selected.
  void Show();
  // A row chosen in the list (0-based), as lstExprParts_Click.
  void SelectRow(int32_t row);
  // A box's text typed (cboEdit_Change) or an item chosen from its list (cboEdit_Click).
  void ChangeText(Box box, const std::string& text);
  void ChooseItem(Box box, int32_t listIndex);
  // A picture button pressed (cmdScriptActions_Click).
  void RunAction(Action action);

  const std::vector<std::string>& Rows() const { return rows_; }
  int32_t SelectedRow() const { return selectedRow_; }
  int32_t TopRow() const { return topRow_; }
  void TopRow(int32_t row) { topRow_ = row; }
  const ComboBox& EditBox(Box box) const { return boxes_[box]; }
  bool DeleteEnabled() const { return deleteEnabled_; }
  bool MoveDownEnabled() const { return moveDownEnabled_; }
  bool MoveUpEnabled() const { return moveUpEnabled_; }
  bool EditReady() const { return editReady_; }

  // The row of the part at the 0-based index: variable, operator, value ("" shown as two double
  // quotes) and, on every row but the last, two blanks and the logical operator.
  std::string GetPartText(int32_t index) const;
  // &#34; &quot; &QUOT; to ", then &#60; &lt; &LT; to <, &#62; &gt; &GT; to >, and last
  // &#38; &amp; &AMP; to &; letter case exact, other entities unchanged.
  static std::string DecodeEntities(const std::string& text);

 private:
  void FillEditBoxes();
  void FillFieldNames();
  void FillFieldValues();
  void RefreshPartList();
  void UpdateButtons();
  void EnableEditBoxes(bool enable);
  void ApplyEdit(int32_t box);
  void setText(int32_t box, const std::string& text);
  void selectByText(int32_t box, const std::string& text);
  void selectRow(int32_t row);
  int32_t partCount() const;
  platform::ComPtr<IFAExpressionPart> part(int32_t index) const;
  // Every field of every form of the parsed page, in document order.
  std::vector<platform::ComPtr<IHtmlInput>> fields() const;

  platform::ComPtr<IObjectVector> parts_;
  bool editReady_ = false;
  std::string htmlFile_;
  platform::ComPtr<IHtmlDocument> page_;
  bool parsed_ = false;

  ComboBox boxes_[4];
  std::vector<std::string> rows_;
  int32_t selectedRow_ = -1;
  int32_t topRow_ = 0;
  bool deleteEnabled_ = false;
  bool moveDownEnabled_ = false;
  bool moveUpEnabled_ = false;
};
