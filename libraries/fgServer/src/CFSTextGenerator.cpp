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

bool CFSTextGenerator::expand(std::string& out, const std::string& text, bool sqlMode) {
  return expandInto(out, text, sqlMode ? FSTextTarget::eSql : FSTextTarget::eMarkup);
}

bool CFSTextGenerator::expandScript(std::string& out, const std::string& text) {
  return expandInto(out, text, FSTextTarget::eScript);
}

bool CFSTextGenerator::expandInto(std::string& out, const std::string& text, FSTextTarget target) {
  out.clear();
  CFSTagOutput output(out, target);
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '<' || i + 1 >= text.size() || text[i + 1] != '%') {
      output.appendText(c);
      ++i;
      continue;
    }
    const size_t end = text.find("%>", i + 2);
    if (end == std::string::npos) {
      output.appendText(c);
      ++i;
      continue;
    }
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

// Argument 1 as a column of the current row: 14 when it is no integer, 68 without a row, 30
// when the row has no such column.
bool CFSTextGenerator::readColumn(const std::string& name, const std::vector<std::string>& arguments,
                                  int& column) {
  ICOErrorHandler& handler = request_->getErrorHandler();
  if (!UCOParse::getIntegerParam(column, arguments[0])) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_FORM, 1, name.c_str());
    return false;
  }
  if (rowBuffer_ == nullptr) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_NO_CURRENT_ROW, name.c_str());
    return false;
  }
  if (column < 1 || column > rowBuffer_->columnCount()) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_COLUMN_MISSING, column, name.c_str());
    return false;
  }
  return true;
}

bool CFSTextGenerator::readFormatArguments(const std::string& name, const std::vector<std::string>& arguments,
                                           std::string& format, bool& html, std::string& nullText) {
  ICOErrorHandler& handler = request_->getErrorHandler();
  if (!UCOParse::getStringParam(format, arguments[1])) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_FORM, 2, name.c_str());
    return false;
  }
  html = false;
  if (arguments.size() == 3 && !UCOParse::getBoolParam(html, arguments[2])) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_BOOL_ARGUMENT_FORM, 3, name.c_str());
    return false;
  }
  nullText.clear();
  if (arguments.size() == 4 && !UCOParse::getStringParam(nullText, arguments[3])) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_FORM, 4, name.c_str());
    return false;
  }
  return true;
}

bool CFSTextGenerator::getDataCol(CFSTagOutput& out, const std::string& name,
                                  const std::vector<std::string>& arguments) {
  ICOErrorHandler& handler = request_->getErrorHandler();
  if (arguments.empty() || arguments.size() > 2) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_COUNT, name.c_str());
    return false;
  }
  int column = 0;
  if (!UCOParse::getIntegerParam(column, arguments[0])) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_FORM, 1, name.c_str());
    return false;
  }
  bool html = false;
  if (arguments.size() == 2 && !UCOParse::getBoolParam(html, arguments[1])) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_BOOL_ARGUMENT_FORM, 2, name.c_str());
    return false;
  }
  std::string value;
  bool isNull = false;
  if (!readColumn(name, arguments, column)) return false;
  rowBuffer_->getColumn(column, value, isNull, handler);
  if (isNull) value.clear();
  out.appendText(html ? UCOStringUtils::asHTML(value) : value);
  return true;
}

bool CFSTextGenerator::formatNumericDataCol(CFSTagOutput& out, const std::string& name,
                                            const std::vector<std::string>& arguments) {
  ICOErrorHandler& handler = request_->getErrorHandler();
  if (arguments.size() < 2 || arguments.size() > 4) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_COUNT, name.c_str());
    return false;
  }
  int column = 0;
  if (!UCOParse::getIntegerParam(column, arguments[0])) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_FORM, 1, name.c_str());
    return false;
  }
  std::string format;
  bool html = false;
  std::string nullText;
  if (!readFormatArguments(name, arguments, format, html, nullText)) return false;
  std::string value;
  bool isNull = false;
  if (!readColumn(name, arguments, column)) return false;
  CCONumericFmt numericFormat;
  if (!numericFormat.parseFormat(format)) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_NUMBER_FORMAT_BAD, format.c_str());
    return false;
  }
  rowBuffer_->getColumn(column, value, isNull, handler);
  if (isNull) {
    out.appendText(nullText);
    return true;
  }
  std::string formatted;
  if (!numericFormat.formatValue(formatted, value.c_str(), ',', '.')) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_NUMBER_FORMAT_FAILED, value.c_str(),
                               format.c_str());
    return false;
  }
  out.appendText(html ? UCOStringUtils::asHTML(formatted) : formatted);
  return true;
}

bool CFSTextGenerator::formatStringDataCol(CFSTagOutput& out, const std::string& name,
                                           const std::vector<std::string>& arguments) {
  ICOErrorHandler& handler = request_->getErrorHandler();
  if (arguments.size() < 2 || arguments.size() > 4) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_COUNT, name.c_str());
    return false;
  }
  int column = 0;
  if (!UCOParse::getIntegerParam(column, arguments[0])) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_FORM, 1, name.c_str());
    return false;
  }
  std::string format;
  bool html = false;
  std::string nullText;
  if (!readFormatArguments(name, arguments, format, html, nullText)) return false;
  std::string value;
  bool isNull = false;
  if (!readColumn(name, arguments, column)) return false;
  rowBuffer_->getColumn(column, value, isNull, handler);
  if (isNull) {
    out.appendText(nullText);
    return true;
  }
  std::string formatted;
  fsPercentSubstitute(
      format, [&formatted](char c) { formatted += c; },
      [&] {
        formatted += value;
        return true;
      });
  out.appendText(html ? UCOStringUtils::asHTML(formatted) : formatted);
  return true;
}

bool CFSTextGenerator::ifDataCol(CFSTagOutput& out, const std::string& name,
                                 const std::vector<std::string>& arguments) {
  ICOErrorHandler& handler = request_->getErrorHandler();
  if (arguments.size() != 4) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_COUNT, name.c_str());
    return false;
  }
  int column = 0;
  std::string value;
  bool isNull = false;
  if (!readColumn(name, arguments, column)) return false;
  std::string texts[3];
  for (int i = 0; i < 3; ++i) {
    if (!UCOParse::getStringParam(texts[i], arguments[static_cast<size_t>(i) + 1])) {
      UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_FORM, i + 2, name.c_str());
      return false;
    }
  }
  rowBuffer_->getColumn(column, value, isNull, handler);
  if (isNull) value.clear();
  out.appendText(value == texts[0] ? texts[1] : texts[2]);
  return true;
}

bool CFSTextGenerator::getDataRow(CFSTagOutput& out, const std::string& name,
                                  const std::vector<std::string>& arguments) {
  if (!arguments.empty()) {
    UFCUtility::reportAppError(request_->getErrorHandler(), ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_COUNT,
                               name.c_str());
    return false;
  }
  out.appendText(UCOStringUtils::asString(rowNumber_));
  return true;
}

bool CFSTextGenerator::ifDataRow(CFSTagOutput& out, const std::string& name,
                                 const std::vector<std::string>& arguments) {
  ICOErrorHandler& handler = request_->getErrorHandler();
  if (arguments.size() != 3) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_COUNT, name.c_str());
    return false;
  }
  int row = 0;
  if (!UCOParse::getIntegerParam(row, arguments[0])) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_FORM, 1, name.c_str());
    return false;
  }
  std::string texts[2];
  for (int i = 0; i < 2; ++i) {
    if (!UCOParse::getStringParam(texts[i], arguments[static_cast<size_t>(i) + 1])) {
      UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_FORM, i + 2, name.c_str());
      return false;
    }
  }
  out.appendText(row == rowNumber_ ? texts[0] : texts[1]);
  return true;
}
