/*
 * Works out what the Script Manager's actions mean as plain values, so that the window only has to
 * carry them out, and turns the script error log into list entries. The action functions take the
 * grid's row, scroll position and block count and return an Outcome without touching the blocks or
 * any member. The log text is first matched to the open model by its opening line, then read line
 * by line into two parallel vectors, one of records and one of display texts. ClearItems empties
 * only the texts, so a lookup by list item has to respect both lengths.
 */
#include "editors/scripts/frmScriptManagerState.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "shell/clsSettings.h"
#include "shell/modDebug.h"
#include "shell/modFileSystem.h"

namespace {

const std::string kLineEnd = "\r\n";

// The lambda takes unsigned char because tolower is undefined for negative char values, which
// bytes above 127 can be.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Accepts a field only if it is a number from end to end: "12" and "+12" give 12, while "", "12 "
// and "40000" (beyond int16_t) give nothing. from_chars takes no plus sign itself, hence the skip.
std::optional<int16_t> shortOf(const std::string& field) {
  int16_t value = 0;
  const char* first = field.data();
  const char* last = first + field.size();
  if (first != last && *first == '+') ++first;
  const auto [end, failed] = std::from_chars(first, last, value);
  if (failed != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

// One error line without its CR LF; nothing when it is not an error line.
std::optional<clsScriptError> errorOf(const std::string& line) {
  const size_t c1 = line.find(',');
  if (c1 == std::string::npos) return std::nullopt;
  const size_t c2 = line.find(',', c1 + 1);
  if (c2 == std::string::npos) return std::nullopt;
  const size_t c3 = line.find(',', c2 + 1);
  if (c3 == std::string::npos) return std::nullopt;
  const auto block = shortOf(line.substr(0, c1));
  const auto number = shortOf(line.substr(c1 + 1, c2 - c1 - 1));
  const auto code = shortOf(line.substr(c2 + 1, c3 - c2 - 1));
  if (!block || !number || !code) return std::nullopt;
  std::string context = line.substr(c3 + 1);
  // A log written in text mode from CR LF text ends its lines with one more CR.
  if (!context.empty() && context.back() == '\r') context.pop_back();
  clsScriptError error;
  error.ScriptBlock(*block);
  error.ScriptLine(*number);
  error.ErrorCode(*code);
  error.Context(context);
  return error;
}

std::string logText(IEditorsApplication& application) {
  std::string text;
  modFileSystem::GetFileText(application.Settings().ScriptErrorFileName(), text);
  return text;
}

}  // namespace

bool frmScriptManagerState::IsErrorLogForModel(const std::string& logText, const std::string& modelFilePath) {
  const size_t end = logText.find(kLineEnd);
  const std::string first = end == std::string::npos ? std::string() : logText.substr(0, end);
  return lowered(first) == lowered(modelFilePath);
}

bool frmScriptManagerState::IsErrorLogForModel(IEditorsApplication& application) {
  return IsErrorLogForModel(logText(application), application.ModelFilePath());
}

void frmScriptManagerState::LoadScriptErrors(IEditorsApplication& application) {
  LoadScriptErrors(logText(application), application.ModelFilePath());
}

void frmScriptManagerState::LoadScriptErrors(const std::string& text, const std::string& modelFilePath) {
  items_.clear();
  errors_.clear();
  if (!IsErrorLogForModel(text, modelFilePath)) return;
  const size_t firstEnd = text.find(kLineEnd);
  // A text without CR LF gets this far only when the model path is empty too; the loop then finds
  // no line end and reads nothing.
  size_t at = firstEnd == std::string::npos ? 0 : firstEnd + kLineEnd.size();
  for (size_t end = text.find(kLineEnd, at); end != std::string::npos; end = text.find(kLineEnd, at)) {
    const std::optional<clsScriptError> error = errorOf(text.substr(at, end - at));
    at = end + kLineEnd.size();
    if (!error) continue;
    errors_.push_back(*error);
    const std::string message = error->ErrorText();
    modDebug::DebugTrace("Script Error: " + std::to_string(error->ScriptBlock()) + "," +
                         std::to_string(error->ScriptLine()) + "," + message + "," + error->Context());
    items_.push_back(error->Context().empty() ? message : message + " '" + error->Context() + "'");
  }
}

// Checking items_ as well makes every index invalid after ClearItems, although errors_ still holds
// its records.
const clsScriptError* frmScriptManagerState::ErrorOfItem(int index) const {
  if (index < 1 || index > static_cast<int>(items_.size()) || index > static_cast<int>(errors_.size())) return nullptr;
  return &errors_[static_cast<size_t>(index - 1)];
}

frmScriptManagerState::ActionStates frmScriptManagerState::UpdateActionButtons(bool modelOpen, int32_t blockCount,
                                                                               int32_t row) {
  // New needs only an open model, so the first block can be added to an empty grid. With 3 blocks,
  // row 3 can move up but not down.
  const bool rows = modelOpen && blockCount > 0 && row > 0;
  return {modelOpen, rows, rows, rows && row < blockCount, rows && row > 1};
}

frmScriptManagerState::Outcome frmScriptManagerState::NewBlock(int32_t row) {
  Outcome outcome;
  // The new block takes the selected row's index; without a selection it becomes block 1.
  outcome.add = row > 0 ? row : 1;
  outcome.select = outcome.add;
  outcome.edit = true;
  return outcome;
}

frmScriptManagerState::Outcome frmScriptManagerState::DeleteBlock(int32_t row, int32_t blockCount) {
  Outcome outcome;
  if (row <= 0 || row > blockCount) return outcome;
  outcome.remove = row;
  // The grid keeps one empty row when the last block goes, so its new row count is the blocks
  // left plus the header, and at least two.
  const int32_t rowCount = std::max(blockCount - 1, 1) + 1;
  // Of 3 blocks, deleting 2 leaves row 2 selected, now the former third; deleting 3 gives rowCount
  // 3 and selects 2. Deleting the only block keeps row 1, the empty row.
  outcome.select = row < rowCount ? row : row - 1;
  return outcome;
}

frmScriptManagerState::Outcome frmScriptManagerState::MoveDown(int32_t row, int32_t top, int32_t lastVisible,
                                                               int32_t blockCount) {
  Outcome outcome;
  outcome.moveFrom = row;
  outcome.moveTo = row + 1;
  outcome.select = row + 1;
  // Keeps one row visible below the moved block where there is one. With 10 blocks, top 1 and
  // lastVisible 5, moving 4 to 5 needs row 6, so the top becomes 2. Moving 9 to 10 has no row
  // below and asks for top row 10.
  if (row + 2 <= blockCount) {
    if (row + 2 > lastVisible) outcome.topRow = top + 1;
  } else {
    outcome.topRow = row + 1;
  }
  return outcome;
}

frmScriptManagerState::Outcome frmScriptManagerState::MoveUp(int32_t row, int32_t top) {
  Outcome outcome;
  outcome.moveFrom = row;
  outcome.moveTo = row - 1;
  outcome.select = row - 1;
  // A block moved up from the top visible row would land just above the view, so the grid scrolls
  // with it.
  if (top == row) outcome.topRow = row - 1;
  return outcome;
}
