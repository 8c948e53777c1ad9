#pragma once
// The find dialog's search, without its window: the page-name pattern ("*" any run, "?" any one
// character, "#" one digit, "[...]" one character of a list with ranges, "[!...]" one not in it),
// and the search that moves on from the page the previous search found.
#include <stdexcept>
#include <string>
#include <vector>

class IFAModel;

// A pattern that cannot be read (a "[" without its "]", a range running backwards).
class FindPatternError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace clsFind {

// Whether the whole text matches the pattern; characters compare by their codes. Raises
// FindPatternError for a malformed pattern, whatever the text.
bool Like(const std::string& text, const std::string& pattern);

// What the find dialog keeps for the whole run of the designer.
struct FindState {
  std::string searchText;
  bool matchCase = false;
  bool regularExpression = false;
  // The page the last search found; emptied when the dialog closes.
  std::string previousFound;
};

// The one state of the designer's find dialog.
FindState& KeptState();

// The page this search finds among the names (in page-name order): the first match after the
// page the previous search found, round to the first again; the previous page when it is the
// only match; empty when nothing matches. Records the page found in state.previousFound.
std::string FindNext(FindState& state, const std::vector<std::string>& pageNames);

// The names of the model's pages in the collection's order.
std::vector<std::string> PageNames(IFAModel& model);

}  // namespace clsFind
