#pragma once
// What the script editor decides without drawing: the failing text of a script error that it
// highlights, and the fixed texts of its insert menus.
#include <cstdint>
#include <string>
#include <vector>

class clsScriptError;

class frmScriptEditorState {
 public:
  static constexpr int32_t kOK = 1;
  static constexpr int32_t kCancel = 2;

  // A range of the text as the text box counts (each CR LF two characters), end exclusive;
  // -1 and -1 for none.
  struct Range {
    int32_t start = -1;
    int32_t end = -1;
    bool operator==(const Range&) const = default;
  };
  // On the error's line (lines end with CR LF, the last at the end of the text): the whole line
  // with its line break when the context is empty, else the context's first occurrence from the
  // line's start on, with letter case and then without, when it starts on that line. Nothing for
  // a line the script does not have.
  static Range ErrorRange(const std::string& script, const clsScriptError& error);

  // One item of the insert menus. The report methods' texts stand on a line of their own.
  struct InsertItem {
    const char* submenu;  // "&Report Method", ... or "Insert &Fieldgate Method"
    const char* caption;
    const char* text;
    bool ownLine;
  };
  // In menu order: the four report-method submenus, then the run-time tags.
  static const std::vector<InsertItem>& InsertItems();
  // The text an item puts in place of the selection.
  static std::string InsertedText(const InsertItem& item);
};
