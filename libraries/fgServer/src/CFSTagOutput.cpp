#include "CFSTagOutput.h"

void CFSTagOutput::appendText(const std::string& text) {
  for (char c : text) appendText(c);
}

void CFSTagOutput::appendText(char c) {
  const char previous = out_->empty() ? '\0' : out_->back();
  out_->push_back(c);
  if (target_ == FSTextTarget::eSql) followSql(c, previous);
}

// A quote inside a comment or a quoted name opens no literal. Where dialects read the text in
// different ways (a backslash in a literal, dollar quoting, nested block comments), no later
// position counts as inside a literal; "#" starts a comment in some dialects and is read as one.
void CFSTagOutput::followSql(char c, char previous) {
  switch (sqlPlace_) {
    case SqlPlace::ePlain:
      if (c == '$') literalsUncertain_ = true;
      if (c == '#') sqlPlace_ = SqlPlace::eLineComment;
      if (c == '\'') sqlPlace_ = SqlPlace::eLiteral;
      if (c == '"') sqlPlace_ = SqlPlace::eQuotedName;
      if (c == '[') sqlPlace_ = SqlPlace::eBracketName;
      if (c == '`') sqlPlace_ = SqlPlace::eBackQuotedName;
      if (c == '-' && previous == '-') sqlPlace_ = SqlPlace::eLineComment;
      if (c == '*' && previous == '/') {
        sqlPlace_ = SqlPlace::eBlockComment;
        blockCommentStart_ = out_->size();
      }
      return;
    case SqlPlace::eLiteral:
      if (c == '\'') sqlPlace_ = SqlPlace::ePlain;
      if (c == '\\') literalsUncertain_ = true;
      return;
    case SqlPlace::eQuotedName:
      if (c == '"') sqlPlace_ = SqlPlace::ePlain;
      return;
    case SqlPlace::eBracketName:
      if (c == ']') sqlPlace_ = SqlPlace::ePlain;
      return;
    case SqlPlace::eBackQuotedName:
      if (c == '`') sqlPlace_ = SqlPlace::ePlain;
      return;
    case SqlPlace::eLineComment:
      if (c == '\n' || c == '\r') sqlPlace_ = SqlPlace::ePlain;
      return;
    case SqlPlace::eBlockComment:
      // The "*" of the opening "/*" does not close it.
      if (c == '/' && previous == '*' && out_->size() > blockCommentStart_ + 1) sqlPlace_ = SqlPlace::ePlain;
      if (c == '*' && previous == '/' && out_->size() > blockCommentStart_ + 1) literalsUncertain_ = true;
      return;
  }
}

bool CFSTagOutput::appendRequestValue(const std::string& value) {
  switch (target_) {
    case FSTextTarget::eMarkup:
      *out_ += escapeMarkup(value);
      return true;
    case FSTextTarget::eScript:
      *out_ += escapeScript(value);
      return true;
    case FSTextTarget::eSql:
      break;
  }
  if (insideSqlLiteral()) {
    if (value.find('\\') != std::string::npos) return false;
    *out_ += doubleQuotes(value);
    return true;
  }
  if (!isPlainNumber(value)) return false;
  // "-" after "-" would start an SQL comment.
  if (value.front() == '-' && !out_->empty() && out_->back() == '-') return false;
  *out_ += value;
  return true;
}

std::string CFSTagOutput::escapeMarkup(const std::string& value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': result += "&amp;"; break;
      case '<': result += "&lt;"; break;
      case '>': result += "&gt;"; break;
      case '"': result += "&quot;"; break;
      // Attribute values may be written in single quotes too.
      case '\'': result += "&#39;"; break;
      default: result += c;
    }
  }
  return result;
}

std::string CFSTagOutput::escapeScript(const std::string& value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '"': result += "\\\""; break;
      case '\r':
      case '\n': result += ' '; break;
      default: result += c;
    }
  }
  // The script's own closing quote would read as an escaped quote after a backslash.
  if (!result.empty() && result.back() == '\\') result.back() = ' ';
  return result;
}

std::string CFSTagOutput::doubleQuotes(const std::string& value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    result += c;
    if (c == '\'') result += '\'';
  }
  return result;
}

bool CFSTagOutput::isPlainNumber(const std::string& value) {
  size_t i = 0;
  const size_t n = value.size();
  if (i < n && (value[i] == '-' || value[i] == '+')) ++i;
  size_t digits = 0;
  while (i < n && value[i] >= '0' && value[i] <= '9') ++i, ++digits;
  if (i < n && value[i] == '.') {
    ++i;
    while (i < n && value[i] >= '0' && value[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (value[i] == 'e' || value[i] == 'E')) {
    ++i;
    if (i < n && (value[i] == '-' || value[i] == '+')) ++i;
    size_t exponentDigits = 0;
    while (i < n && value[i] >= '0' && value[i] <= '9') ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == n;
}
