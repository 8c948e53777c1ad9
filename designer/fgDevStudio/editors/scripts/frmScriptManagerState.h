#pragma once
// The Script Manager's script errors without drawing: whether the report server's script error
// log belongs to the open model, and its error lines read into records and list texts.
#include <string>
#include <vector>

#include "editors/IEditorsApplication.h"
#include "editors/scripts/clsScriptError.h"

class frmScriptManagerState {
 public:
  // True when the log's first line (the text before its first CR LF, empty without one) is the
  // model path, letter case ignored.
  static bool IsErrorLogForModel(const std::string& logText, const std::string& modelFilePath);
  // The same over the log file of the settings and the open model.
  static bool IsErrorLogForModel(IEditorsApplication& application);

  // Reads the log afresh into Errors() and ItemTexts(), item i belonging to record i; nothing
  // when the log is not the open model's. Only lines ended by CR LF are read; lines with fewer
  // than three commas or whose block, line or code is not a 16-bit number are skipped.
  void LoadScriptErrors(IEditorsApplication& application);
  void LoadScriptErrors(const std::string& logText, const std::string& modelFilePath);
  // Empties the list; the next load replaces the records.
  void ClearItems() { items_.clear(); }

  const std::vector<clsScriptError>& Errors() const { return errors_; }
  const std::vector<std::string>& ItemTexts() const { return items_; }
  // The record of a 1-based list item; null outside the list.
  const clsScriptError* ErrorOfItem(int index) const;

 private:
  std::vector<clsScriptError> errors_;
  std::vector<std::string> items_;
};
