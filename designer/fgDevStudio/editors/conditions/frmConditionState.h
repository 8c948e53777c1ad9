#pragma once
// What the two condition dialogs (link condition, script block condition) do without drawing:
// the editor made ready for the condition and the selected page's fields, and the condition
// written back on OK. Failing servers throw std::runtime_error.
#include <cstdint>

#include "FGAUTOMODELLib.h"
#include "editors/IEditorsApplication.h"
#include "editors/conditions/ctlExpressionEditorState.h"

class frmConditionState {
 public:
  static constexpr int32_t kOK = 1;
  static constexpr int32_t kCancel = 2;

  // The editor takes copies of the condition's parts; when the shell has a selected page, the
  // editor's HTML file is that page's file in the model folder, parsed.
  static void Prepare(ctlExpressionEditorState& editor, IFAExpression& condition, IEditorsApplication& application);
  // On OK: the condition cleared, then given every part of the editor's expression in order.
  static void WriteBack(const ctlExpressionEditorState& editor, IFAExpression& condition);
  // Appends to target a part with the four values of each part of source, in order.
  static void AppendParts(IFAExpression& source, IFAExpression& target);
  // The result of a button: OK (index 0) gives 1, Cancel (1) and anything else 2.
  static int32_t ResultOf(int32_t buttonIndex) { return buttonIndex == 0 ? kOK : kCancel; }
};
