#pragma once
// The Script Manager without drawing: the script block grid's buttons and what each action does
// to the blocks, the selection and the scrolling; whether the report server's script error log
// belongs to the open model, and its error lines read into records and list texts. Grid rows
// count from 1 (row 0 is the header row), as the blocks do.
#include <cstdint>
#include <string>
#include <vector>

#include "editors/IEditorsApplication.h"
#include "editors/scripts/clsScriptError.h"

class frmScriptManagerState {
 public:
  // Which action buttons are enabled for the grid's row.
  struct ActionStates {
    bool newBlock, deleteBlock, edit, moveDown, moveUp;
    bool operator==(const ActionStates&) const = default;
  };
  static ActionStates UpdateActionButtons(bool modelOpen, int32_t blockCount, int32_t row);

  // What an action does: the block index it inserts, removes or moves (0 for none), where a moved
  // block goes, the row selected afterwards, the grid's new top row (0: unchanged) and whether
  // the selected row is opened for editing.
  struct Outcome {
    int32_t add = 0;
    int32_t remove = 0;
    int32_t moveFrom = 0;
    int32_t moveTo = 0;
    int32_t select = 0;
    int32_t topRow = 0;
    bool edit = false;
    bool operator==(const Outcome&) const = default;
  };
  // row: the grid's row; top: its top visible row; lastVisible: the last row it shows whole.
  static Outcome NewBlock(int32_t row);
  static Outcome DeleteBlock(int32_t row, int32_t blockCount);
  static Outcome MoveDown(int32_t row, int32_t top, int32_t lastVisible, int32_t blockCount);
  static Outcome MoveUp(int32_t row, int32_t top);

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
