/*
 * Finds page names either by equality or by a wildcard pattern, stepping round the matches from
 * one call to the next. Like parses the pattern into tokens and walks them against the text by
 * code points, so a character outside ASCII still counts as one. FindNext builds the list of
 * matches afresh on each call and uses FindState.previousFound to choose among them. PageNames
 * supplies such a list from the model.
 */
#include "forms/clsFind.h"

#include <QString>
#include <algorithm>
#include <variant>

#include "FGAUTOMODELLib.h"
#include "shell/modAutomation.h"

namespace clsFind {

namespace {

struct AnyRun {};
struct AnyOne {};
struct Digit {};
struct Literal {
  char32_t code;
};
struct List {
  std::vector<std::pair<char32_t, char32_t>> ranges;
  bool negated = false;
  bool contains(char32_t c) const {
    // With no ranges the result is just the negation: "[]" matches no character and "[!]" matches
    // any one.
    const bool in = std::any_of(ranges.begin(), ranges.end(), [c](const auto& r) { return c >= r.first && c <= r.second; });
    return in != negated;
  }
};
using Token = std::variant<AnyRun, AnyOne, Digit, Literal, List>;

std::u32string codes(const std::string& text) { return QString::fromStdString(text).toStdU32String(); }

std::vector<Token> parse(const std::u32string& pattern) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char32_t c = pattern[i];
    if (c == U'*') {
      tokens.emplace_back(AnyRun{});
    } else if (c == U'?') {
      tokens.emplace_back(AnyOne{});
    } else if (c == U'#') {
      tokens.emplace_back(Digit{});
    } else if (c == U'[') {
      // The first "]" after the bracket closes the list, so "]" can never be a member of one.
      const size_t close = pattern.find(U']', i + 1);
      if (close == std::u32string::npos) throw FindPatternError("Invalid pattern string");
      List list;
      size_t at = i + 1;
      if (at < close && pattern[at] == U'!') {
        list.negated = true;
        ++at;
      }
      while (at < close) {
        const char32_t first = pattern[at];
        // A hyphen makes a range only when another character follows it before the "]". "[a-c]" is
        // one range, while "[a-]" lists "a" and the hyphen itself.
        if (at + 2 < close && pattern[at + 1] == U'-') {
          const char32_t last = pattern[at + 2];
          if (last < first) throw FindPatternError("Invalid pattern string");
          list.ranges.emplace_back(first, last);
          at += 3;
        } else {
          list.ranges.emplace_back(first, first);
          ++at;
        }
      }
      tokens.emplace_back(std::move(list));
      // The loop's own increment then steps past the "]".
      i = close;
    } else {
      tokens.emplace_back(Literal{c});
    }
  }
  return tokens;
}

bool matchesOne(const Token& token, char32_t c) {
  if (std::holds_alternative<AnyOne>(token)) return true;
  if (std::holds_alternative<Digit>(token)) return c >= U'0' && c <= U'9';
  if (const auto* literal = std::get_if<Literal>(&token)) return literal->code == c;
  return std::get<List>(token).contains(c);
}

}  // namespace

bool Like(const std::string& text, const std::string& pattern) {
  const std::vector<Token> tokens = parse(codes(pattern));
  const std::u32string chars = codes(text);
  // Every token but a run takes exactly one character, so going back to the last run and letting
  // it take one more character finds a match when there is one, without trying all splits.
  size_t t = 0, c = 0;
  size_t runToken = std::string::npos, runChar = 0;
  while (c < chars.size()) {
    if (t < tokens.size() && std::holds_alternative<AnyRun>(tokens[t])) {
      // The run starts out taking nothing; its position and the text position are kept so that a
      // later mismatch can return here.
      runToken = t++;
      runChar = c;
    } else if (t < tokens.size() && matchesOne(tokens[t], chars[c])) {
      ++t;
      ++c;
    } else if (runToken != std::string::npos) {
      // For "aab" against "*ab", the first "a" matches but "b" fails on the second. The run then
      // takes one character, matching resumes at index 1, and "ab" fits.
      t = runToken + 1;
      c = ++runChar;
    } else {
      return false;
    }
  }
  while (t < tokens.size() && std::holds_alternative<AnyRun>(tokens[t])) ++t;
  // The text is used up here, so tokens left over, other than runs, mean that it was too short.
  return t == tokens.size();
}

FindState& KeptState() {
  static FindState state;
  return state;
}

std::string FindNext(FindState& state, const std::vector<std::string>& pageNames) {
  // The pattern goes through the same folding as the names, so without matchCase "[A-Z]" is
  // searched as "[a-z]".
  auto compared = [&](const std::string& text) {
    return state.matchCase ? text : QString::fromStdString(text).toLower().toStdString();
  };
  const std::string needle = compared(state.searchText);
  // A malformed pattern fails the search even when there is no page to try it on.
  if (state.regularExpression) Like(std::string(), needle);
  std::vector<std::string> matches;
  for (const std::string& name : pageNames) {
    const std::string candidate = compared(name);
    if (state.regularExpression ? Like(candidate, needle) : candidate == needle) matches.push_back(name);
  }
  // previousFound stays as it was when nothing matches.
  if (matches.empty()) return {};
  const auto previous = std::find(matches.begin(), matches.end(), state.previousFound);
  // With matches Main and Menu, a previous Menu wraps to Main. A previous page that is not among
  // the matches, or an empty one, also starts at the first.
  const auto next = previous == matches.end() || previous + 1 == matches.end() ? matches.begin() : previous + 1;
  state.previousFound = *next;
  return *next;
}

std::vector<std::string> PageNames(IFAModel& model) {
  platform::ComPtr<IFAPageCollection> pages;
  modAutomation::Check(model.get_Pages(pages.put()));
  std::vector<std::string> names;
  modAutomation::ForEachItem<IFAPage>(pages.get(), IID_IFAPage, [&](IFAPage* page) {
    names.push_back(modAutomation::ReadText(page, &IFAPage::get_Name));
  });
  return names;
}

}  // namespace clsFind
