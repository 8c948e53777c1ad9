#pragma once

#include <string>

// Where expanded text ends up. It decides how a text taken from the request is written, so that
// it stays a value there: HTML of a page or a dynamo template, a dynamo's SQL statement, or a
// report script block.
enum class FSTextTarget { eMarkup, eSql, eScript };

// The growing output of an expansion. Texts of the page, the model or the server are written as
// they stand; texts taken from the request go through appendRequestValue. In SQL the output
// follows the developer's own text (a request value never changes where it stands): inside a
// quoted literal, a quoted name (double quotes, brackets or back quotes), a comment, or plain
// SQL. Text that dialects read differently (a backslash in a literal, dollar quoting, nested
// comments) makes every later position count as outside a literal.
class CFSTagOutput {
 public:
  CFSTagOutput(std::string& out, FSTextTarget target, bool insideSqlLiteral = false)
      : out_(&out), target_(target), sqlPlace_(insideSqlLiteral ? SqlPlace::eLiteral : SqlPlace::ePlain) {}

  void appendText(const std::string& text);
  void appendText(char c);
  // Markup: HTML-escaped. Script: cannot end its quoted argument or its line. SQL: inside a
  // literal its quotes are doubled (a backslash, which some dialects read as an escape, is
  // refused); outside one it must be a plain number. A refused value gives false and nothing is
  // written.
  bool appendRequestValue(const std::string& value);

  FSTextTarget target() const { return target_; }
  bool insideSqlLiteral() const { return sqlPlace_ == SqlPlace::eLiteral && !literalsUncertain_; }
  std::string& text() { return *out_; }

  static std::string escapeMarkup(const std::string& value);
  static std::string escapeScript(const std::string& value);
  static std::string doubleQuotes(const std::string& value);
  // Digits with an optional sign, decimal point and exponent, nothing else.
  static bool isPlainNumber(const std::string& value);

 private:
  enum class SqlPlace { ePlain, eLiteral, eQuotedName, eBracketName, eBackQuotedName, eLineComment, eBlockComment };

  void followSql(char c, char previous);

  std::string* out_;
  FSTextTarget target_;
  SqlPlace sqlPlace_;
  bool literalsUncertain_ = false;
  size_t blockCommentStart_ = 0;  // output size just after the "/*" that opened the comment
};

// The percent substitution of the Format tags: "%%" is one literal percent sign, any other "%"
// stands for the value. onText gets each literal character, onValue is called at each value
// position; false from onValue stops the walk with false.
template <typename OnText, typename OnValue>
bool fsPercentSubstitute(const std::string& format, OnText onText, OnValue onValue) {
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      onText(format[i]);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      onText('%');
      ++i;
      continue;
    }
    if (!onValue()) return false;
  }
  return true;
}
