/*
 * Expands the tags embedded in a text for markup, SQL or script, and copies everything else
 * through unchanged. expandInto finds each tag and handleTag parses it; tags about the current
 * data row are answered here from rowBuffer_ and rowNumber_, and the others go to CFSTagHandler
 * with the same output. A data tag checks its argument count before it reads arguments, and a
 * column number before it fetches the value. The first tag that fails is reported and ends the
 * expansion with false, leaving the text written so far in the output.
 */
#include "CFSTextGenerator.h"

#include "CCOLogicException.h"
#include "CCONumericFmt.h"
#include "CFSRequest.h"
#include "CFSTagHandler.h"
#include "FSMessageIds.h"
#include "IFSRowBuffer.h"
#include "UCOParse.h"
#include "UCOStringUtils.h"
#include "UFCUtility.h"

namespace {

bool is(const std::string& name, const char* tag) { return UCOStringUtils::cmpNoCase(name, tag); }

}  // namespace

// An SQL text is followed from its beginning, so the output starts in plain SQL;
// CFSRequest::handleTag, which gets a lone tag, starts inside a literal instead.
bool CFSTextGenerator::expand(std::string& out, const std::string& text, bool sqlMode) {
  return expandInto(out, text, sqlMode ? FSTextTarget::eSql : FSTextTarget::eMarkup);
}

bool CFSTextGenerator::expandScript(std::string& out, const std::string& text) {
  return expandInto(out, text, FSTextTarget::eScript);
}

// out and text must be different strings, since out is cleared before text is read.
bool CFSTextGenerator::expandInto(std::string& out, const std::string& text, FSTextTarget target) {
  out.clear();
  // One output serves the whole text. Its record of quotes and comments has to carry over from the
  // text before a tag to the tag itself, or a request value in SQL would be judged for the wrong
  // place.
  CFSTagOutput output(out, target);
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '<' || i + 1 >= text.size() || text[i + 1] != '%') {
      output.appendText(c);
      ++i;
      continue;
    }
    // The first closing mark after the opening one ends the tag, even when it stands inside an
    // argument.
    const size_t end = text.find("%>", i + 2);
    // An opening mark that is never closed is ordinary text: its first character is copied and the
    // scan goes on with the next.
    if (end == std::string::npos) {
      output.appendText(c);
      ++i;
      continue;
    }
    // With the opening mark at 1 and the closing mark at 15, the tag text is the 12 characters
    // from 3, and the scan resumes at 17.
    if (!handleTag(output, text.substr(i + 2, end - i - 2))) return false;
    i = end + 2;
  }
  return true;
}

bool CFSTextGenerator::handleTag(CFSTagOutput& out, const std::string& tagText) {
  ICOErrorHandler& handler = request_->getErrorHandler();
  std::string name;
  std::vector<std::string> arguments;
  const char* position = nullptr;
  if (!UCOParse::parseMethodCall(tagText, name, arguments, position)) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TEXT_TAG_UNPARSABLE, tagText.c_str());
    return false;
  }
  // This test must come before the hand-over at the end, because CFSTagHandler accepts RunDynamo
  // and would start another dynamo from inside a text.
  if (is(name, "RunDynamo")) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TEXT_RUNDYNAMO);
    return false;
  }
  if (is(name, "GetDataCol")) return getDataCol(out, name, arguments);
  if (is(name, "FormatNumericDataCol")) return formatNumericDataCol(out, name, arguments);
  if (is(name, "FormatStringDataCol")) return formatStringDataCol(out, name, arguments);
  if (is(name, "IfDataCol")) return ifDataCol(out, name, arguments);
  if (is(name, "GetDataRow")) return getDataRow(out, name, arguments);
  if (is(name, "IfDataRow")) return ifDataRow(out, name, arguments);
  return CFSTagHandler(*request_).handle(out, name, arguments);
}

// Reports id with its arguments as an error of the request; false, so that a tag can return it.
template <typename... Args>
bool CFSTextGenerator::fail(uint32_t id, Args... args) {
  UFCUtility::reportAppError(request_->getErrorHandler(), ICOErrorHandler::ecoError, id, args...);
  return false;
}

bool CFSTextGenerator::checkArgumentCount(const std::string& name, const std::vector<std::string>& arguments,
                                          size_t least, size_t most) {
  if (arguments.size() < least || arguments.size() > most) return fail(FS_MSG_TAG_ARGUMENT_COUNT, name.c_str());
  return true;
}

// The caller must have checked the argument count, as index is used without a range check. The
// message counts from 1, so index 0 is reported as argument 1.
bool CFSTextGenerator::readInteger(const std::string& name, const std::vector<std::string>& arguments, size_t index,
                                   int& value) {
  if (!UCOParse::getIntegerParam(value, arguments[index]))
    return fail(FS_MSG_TAG_ARGUMENT_FORM, static_cast<int>(index + 1), name.c_str());
  return true;
}

// Reads count arguments starting at first into texts, which must have room for them; arguments
// must reach at least first + count. On failure the earlier entries of texts are already set.
bool CFSTextGenerator::readStrings(const std::string& name, const std::vector<std::string>& arguments, size_t first,
                                   std::string* texts, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!UCOParse::getStringParam(texts[i], arguments[first + i]))
      return fail(FS_MSG_TAG_ARGUMENT_FORM, static_cast<int>(first + i + 1), name.c_str());
  }
  return true;
}

bool CFSTextGenerator::readBool(const std::string& name, const std::vector<std::string>& arguments, size_t index,
                                bool& value) {
  if (!UCOParse::getBoolParam(value, arguments[index]))
    return fail(FS_MSG_BOOL_ARGUMENT_FORM, static_cast<int>(index + 1), name.c_str());
  return true;
}

// 68 without a row, 30 when the row has no such column.
bool CFSTextGenerator::checkColumn(const std::string& name, int column) {
  if (rowBuffer_ == nullptr) return fail(FS_MSG_NO_CURRENT_ROW, name.c_str());
  // Row buffers throw a CCOLogicException for a column out of range. Testing first turns a wrong
  // number in a tag into a reported error.
  if (column < 1 || column > rowBuffer_->columnCount()) return fail(FS_MSG_COLUMN_MISSING, column, name.c_str());
  return true;
}

// A null value reads as the empty text.
std::string CFSTextGenerator::columnText(int column, bool& isNull) {
  std::string value;
  isNull = false;
  rowBuffer_->getColumn(column, value, isNull, request_->getErrorHandler());
  // Clearing here gives callers empty text for null, whatever the row buffer left in value.
  if (isNull) value.clear();
  return value;
}

// Column, format, then html only when exactly three arguments are given, null text as the fourth.
bool CFSTextGenerator::readFormatArguments(const std::string& name, const std::vector<std::string>& arguments,
                                           FormatArguments& read) {
  if (!checkArgumentCount(name, arguments, 2, 4)) return false;
  if (!readInteger(name, arguments, 0, read.column)) return false;
  if (!readStrings(name, arguments, 1, &read.format, 1)) return false;
  if (arguments.size() == 3 && !readBool(name, arguments, 2, read.html)) return false;
  if (arguments.size() == 4 && !readStrings(name, arguments, 3, &read.nullText, 1)) return false;
  return checkColumn(name, read.column);
}

// The column's value put through format, escaped when html is set; a null value gives the null
// text unformatted.
template <typename Format>
bool CFSTextGenerator::appendFormatted(CFSTagOutput& out, const FormatArguments& read, Format format) {
  bool isNull = false;
  const std::string value = columnText(read.column, isNull);
  if (isNull) {
    out.appendText(read.nullText);
    return true;
  }
  std::string formatted;
  // The format function must report its own failure, since false is passed on without a message.
  if (!format(value, formatted)) return false;
  // Escaping comes after formatting, so it covers the format's own characters too: with html set,
  // markup written in the format shows as text.
  out.appendText(read.html ? UCOStringUtils::asHTML(formatted) : formatted);
  return true;
}

bool CFSTextGenerator::getDataCol(CFSTagOutput& out, const std::string& name,
                                  const std::vector<std::string>& arguments) {
  int column = 0;
  bool html = false;
  if (!checkArgumentCount(name, arguments, 1, 2)) return false;
  if (!readInteger(name, arguments, 0, column)) return false;
  // Without a second argument html stays false and the column's value is written as it stands.
  if (arguments.size() == 2 && !readBool(name, arguments, 1, html)) return false;
  if (!checkColumn(name, column)) return false;
  bool isNull = false;
  const std::string value = columnText(column, isNull);
  out.appendText(html ? UCOStringUtils::asHTML(value) : value);
  return true;
}

bool CFSTextGenerator::formatNumericDataCol(CFSTagOutput& out, const std::string& name,
                                            const std::vector<std::string>& arguments) {
  FormatArguments read;
  if (!readFormatArguments(name, arguments, read)) return false;
  // The format is parsed before the column is fetched, so a bad one is reported even when the
  // value is null.
  CCONumericFmt numericFormat;
  if (!numericFormat.parseFormat(read.format)) return fail(FS_MSG_NUMBER_FORMAT_BAD, read.format.c_str());
  return appendFormatted(out, read, [&](const std::string& value, std::string& formatted) {
    if (numericFormat.formatValue(formatted, value.c_str(), ',', '.')) return true;
    return fail(FS_MSG_NUMBER_FORMAT_FAILED, value.c_str(), read.format.c_str());
  });
}

bool CFSTextGenerator::formatStringDataCol(CFSTagOutput& out, const std::string& name,
                                           const std::vector<std::string>& arguments) {
  FormatArguments read;
  if (!readFormatArguments(name, arguments, read)) return false;
  return appendFormatted(out, read, [&read](const std::string& value, std::string& formatted) {
    // The format (%) 100%% with the value 5 gives (5) 100%. The value function cannot fail, so the
    // result of the walk is not checked. The text is collected in formatted rather than written to
    // out, which lets appendFormatted escape it as a whole.
    fsPercentSubstitute(
        read.format, [&formatted](char c) { formatted += c; },
        [&] {
          formatted += value;
          return true;
        });
    return true;
  });
}

bool CFSTextGenerator::ifDataCol(CFSTagOutput& out, const std::string& name,
                                 const std::vector<std::string>& arguments) {
  int column = 0;
  std::string texts[3];
  if (!checkArgumentCount(name, arguments, 4, 4)) return false;
  if (!readInteger(name, arguments, 0, column)) return false;
  if (!checkColumn(name, column)) return false;
  if (!readStrings(name, arguments, 1, texts, 3)) return false;
  bool isNull = false;
  // The comparison is exact and on text, so 1.0 does not equal 1. A null column reads as empty and
  // therefore matches an empty first text.
  out.appendText(columnText(column, isNull) == texts[0] ? texts[1] : texts[2]);
  return true;
}

bool CFSTextGenerator::getDataRow(CFSTagOutput& out, const std::string& name,
                                  const std::vector<std::string>& arguments) {
  if (!checkArgumentCount(name, arguments, 0, 0)) return false;
  // The row number is the generator's own, so neither this tag nor IfDataRow needs a row buffer.
  out.appendText(UCOStringUtils::asString(rowNumber_));
  return true;
}

bool CFSTextGenerator::ifDataRow(CFSTagOutput& out, const std::string& name,
                                 const std::vector<std::string>& arguments) {
  int row = 0;
  std::string texts[2];
  if (!checkArgumentCount(name, arguments, 3, 3)) return false;
  if (!readInteger(name, arguments, 0, row)) return false;
  if (!readStrings(name, arguments, 1, texts, 2)) return false;
  // With rowNumber_ at 3, a first argument of 3 selects the first text and any other integer the
  // second.
  out.appendText(row == rowNumber_ ? texts[0] : texts[1]);
  return true;
}
