/*
 * Moves a condition into the editor and back: Prepare loads copies of the parts and the page's
 * fields before the dialog opens, and WriteBack replaces the condition's parts with the edited
 * ones through AppendParts.
 */
#include "editors/conditions/frmConditionState.h"

#include "platform/com/bstr.h"
#include "shell/modAutomation.h"
#include "shell/modFileSystem.h"
#include "shell/modUtility.h"

using modAutomation::Check;
using platform::ComPtr;

void frmConditionState::Prepare(ctlExpressionEditorState& editor, IFAExpression& condition,
                                IEditorsApplication& application) {
  editor.SetExpression(condition);
  ComPtr<IFAPage> page = application.SelectedPage();
  if (!page) return;
  const std::string name = modAutomation::ReadText(page.get(), &IFAPage::get_HtmlFile);
  editor.HTMLFile(modUtility::AddBackslash(application.ModelFolder()) + name);
  editor.ParseHTMLFile();
}

void frmConditionState::WriteBack(const ctlExpressionEditorState& editor, IFAExpression& condition) {
  ComPtr<clsExpression> parts = editor.Expression();
  // Clearing does not empty the source, because the editor holds parts of its own.
  Check(condition.Clear());
  AppendParts(*parts.get(), condition);
}

// The two must be different conditions: appending to the one being read would keep supplying
// parts, and the null part that ends the loop would never come.
void frmConditionState::AppendParts(IFAExpression& source, IFAExpression& target) {
  for (int32_t index = 1;; ++index) {
    ComPtr<IFAExpressionPart> part;
    Check(source.get_Parts(index, part.put()));
    if (!part) return;
    BSTR variable = nullptr;
    BSTR value = nullptr;
    FARelationalOp relationalOp = efaEqual;
    FALogicalOp logicalOp = efaAnd;
    HRESULT result = part->get_variable(&variable);
    if (SUCCEEDED(result)) result = part->get_value(&value);
    if (SUCCEEDED(result)) result = part->get_relationalOp(&relationalOp);
    if (SUCCEEDED(result)) result = part->get_logicalOp(&logicalOp);
    if (SUCCEEDED(result)) result = target.AddRelationalExpr(variable, relationalOp, value, logicalOp);
    // The result is checked last so that both strings are freed before Check can throw;
    // SysFreeString accepts null when a read failed early.
    SysFreeString(variable);
    SysFreeString(value);
    Check(result);
  }
}
