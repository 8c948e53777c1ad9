/*
 * Works out, without touching a widget, which part of a script to highlight for an error and which
 * texts the insert menus offer. ErrorRange turns the error's line number into character positions
 * through lineStart and then narrows the line to the error's context. InsertItems holds the menu
 * table, and InsertedText turns one entry into the text to insert. Positions are QString indexes,
 * so they count UTF-16 units and not the bytes of the std::string.
 */
#include "editors/scripts/frmScriptEditorState.h"

#include <QString>

#include "editors/scripts/clsScriptError.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// The index of the first character of a 0-based line; -1 when the text has no such line.
int32_t lineStart(const QString& text, int32_t line) {
  int32_t at = 0;
  for (int32_t passed = 0; passed < line; ++passed) {
    const int32_t end = static_cast<int32_t>(text.indexOf(kLineEnd, at));
    if (end < 0) return -1;
    at = end + 2;
  }
  return at;
}

}  // namespace

frmScriptEditorState::Range frmScriptEditorState::ErrorRange(const std::string& script, const clsScriptError& error) {
  const QString text = QString::fromStdString(script);
  // The error counts its lines from 1, so 0 or less means no line.
  const int32_t s = error.ScriptLine() >= 1 ? lineStart(text, error.ScriptLine() - 1) : -1;
  if (s < 0) return {};
  // The next line's start; the last line ends at the end of the text.
  int32_t n = lineStart(text, error.ScriptLine());
  if (n < 0) n = static_cast<int32_t>(text.size());
  const QString context = QString::fromStdString(error.Context());
  // An empty last line has n equal to s and so nothing to mark.
  if (context.isEmpty()) return n >= s + 1 ? Range{s, n} : Range{};
  const int32_t lineEnd = n >= s + 2 && text.mid(n - 2, 2) == kLineEnd ? n - 2 : n;
  // An exact match wins even when one in other letter case comes earlier: on the line Foo foo, the
  // context foo is found at 4, not at 0. Only the start must lie on the line, so a context may run
  // past its end.
  for (const Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
    const int32_t p = static_cast<int32_t>(text.indexOf(context, s, sensitivity));
    if (p >= 0 && p < lineEnd) return {p, p + static_cast<int32_t>(context.size())};
  }
  return {};
}

// Items that share a submenu name must stand next to each other, because the menu builder compares
// each name only with the one before.
const std::vector<frmScriptEditorState::InsertItem>& frmScriptEditorState::InsertItems() {
  static const std::vector<InsertItem> items = {
      {"&Report Method", "SetPrimaryFrame", "SetPrimaryFrame(\"\")", true},
      {"&Report Method", "AddDataItem", "AddDataItem(\"\",\"\")", true},
      {"&Report Method", "RemoveReportObject", "RemoveReportObject(\"\")", true},
      {"&Report Method", "ApplyTemplate", "ApplyTemplate(\"\")", true},
      {"&Report Method", "SetListInsertCursor", "SetListInsertCursor(0)", true},
      {"&Query Method", "AddColumn", "GetQuery().AddColumn(\"\",\"\")", true},
      {"&Query Method", "RemoveColumn", "GetQuery().RemoveColumn(\"\")", true},
      {"&Query Method", "AndFilterBy", "GetQuery().AndFilterBy(\"\")", true},
      {"&Query Method", "OrFilterBy", "GetQuery().OrFilterBy(\"\")", true},
      {"&Query Method", "AndSummaryFilterBy", "GetQuery().AndSummaryFilterBy(\"\")", true},
      {"&Query Method", "OrSummaryFilterBy", "GetQuery().OrSummaryFilterBy(\"\")", true},
      {"&Query Method", "SortBy", "GetQuery().SortBy(\"\",\"\")", true},
      {"&Query Method", "GroupBy", "GetQuery().GroupBy(\"\",\"\")", true},
      {"&Query Method", "AssociateColumn", "GetQuery().AssociateColumn(\"\",\"\")", true},
      {"&Query Method", "SetMaxRows", "GetQuery().SetMaxRows()", true},
      {"&Query Method", "SetPromptValue", "GetQuery().SetPromptValue(\"\",\"\")", true},
      {"&Query Method", "AddNamedCondition", "GetQuery().AddNamedCondition(\"\",\"\")", true},
      {"Report &Object Method", "ApplyStyle", "GetReportObject(\"\").ApplyStyle(\"\")", true},
      {"Report &Object Method", "AddConditionalFormat", "GetReportObject(\"\").AddConditionalFormat(\"\",\"\")", true},
      {"Report &Object Method", "SetText", "GetReportObject(\"\").SetText(\"\")", true},
      {"Report &Object Method", "SetTextJustification", "GetReportObject(\"\").SetTextJustification(\"\")", true},
      {"Report &Object Method", "VerticalAlign", "GetReportObject(\"\").VerticalAlign(\"\")", true},
      {"Report &Object Method", "HorizontalAlign", "GetReportObject(\"\").HorizontalAlign(\"\")", true},
      {"Report &Object Method", "HorizontalAlignToColumn", "GetReportObject(\"\").HorizontalAlignToColumn(\"\",\"\")",
       true},
      {"&Column Title Method", "ApplyStyle", "GetColumnTitle(\"\").ApplyStyle(\"\")", true},
      {"&Column Title Method", "SetText", "GetColumnTitle(\"\").SetText(\"\")", true},
      {"&Column Title Method", "SetTextJustification", "GetColumnTitle(\"\").SetTextJustification(\"\")", true},
      {"Insert &Fieldgate Method", "GetUserVar", "<%GetUserVar(\"\")%>", false},
      {"Insert &Fieldgate Method", "GetServerVar", "<%GetServerVar(\"\")%>", false},
      {"Insert &Fieldgate Method", "GetCookieVar", "<%GetCookieVar(\"\")%>", false},
      {"Insert &Fieldgate Method", "FormatUserVar", "<%FormatUserVar(\"\",\"\",\"\")%>", false},
      {"Insert &Fieldgate Method", "IfUserVar", "<%IfUserVar(\"\",\"\",\"\",\"\")%>", false},
  };
  return items;
}

std::string frmScriptEditorState::InsertedText(const InsertItem& item) {
  // The added break pushes whatever follows the caret to the next line; a run-time tag goes in as
  // it is, within a line.
  return item.ownLine ? std::string(item.text) + "\r\n" : std::string(item.text);
}
