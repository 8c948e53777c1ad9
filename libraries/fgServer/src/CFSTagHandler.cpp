/*
 * Runs one page tag at a time: handle picks the method for the tag's name, and the method reads
 * its arguments, gets its value from the request, the model or the server, and writes to the
 * caller's output. Fixed text and text from the tag's own arguments go out through appendText,
 * while values the browser can influence go through appendValue, which escapes or refuses them as
 * the output's target needs. A method that returns false has reported an error first, and whatever
 * it wrote before that stays in the output.
 */
#include "CFSTagHandler.h"

#include "CFSDynamoGenerator.h"
#include "CFSRequest.h"
#include "CFSTagOutput.h"
#include "CFSUserVariables.h"
#include "CWBHttpRequest.h"
#include "FSMessageIds.h"
#include "IFGDynamoMgr.h"
#include "IFGModel.h"
#include "IWBHttpContext.h"
#include "UCOParse.h"
#include "UCOStringUtils.h"
#include "UFCStringRes.h"
#include "UFCUtility.h"
#include "UFSFinalAction.h"

namespace {

// The variables testContext lists, in page order; the last three carry headers sent by the
// browser.
const char* const kServerVariables[] = {
    "AUTH_TYPE",       "CONTENT_LENGTH", "CONTENT_TYPE",    "GATEWAY_INTERFACE",    "PATH_INFO",
    "PATH_TRANSLATED", "REMOTE_ADDR",    "REMOTE_HOST",     "REMOTE_USER",          "REMOTE_IDENT",
    "REQUEST_METHOD",  "SCRIPT_NAME",    "SERVER_NAME",     "SERVER_PORT",          "SERVER_PROTOCOL",
    "SERVER_SOFTWARE", "HTTP_ACCEPT",    "HTTP_ACCEPT_LANGUAGE", "HTTP_USER_AGENT",
};

// A true result from cmpNoCase means a match, unlike strcmp, where zero does.
bool is(const std::string& name, const char* tag) { return UCOStringUtils::cmpNoCase(name, tag); }

// A fixed amount of floating-point work whose count the diagnostic page shows.
int32_t countFloatingLoop() {
  // volatile makes the program perform each addition although the sum is not used; the count
  // returned is 100000.
  volatile double value = 0.0;
  int32_t count = 0;
  for (int32_t i = 0; i < 100000; ++i) {
    value = value + 1.0;
    ++count;
  }
  return count;
}

}  // namespace

bool CFSTagHandler::handle(CFSTagOutput& out, const std::string& name,
                           const std::vector<std::string>& arguments) {
  // GetErrorMsg, GetFinalAction and TestContext have no argument check: arguments given to them
  // are ignored.
  if (is(name, "GetServerVar")) return getServerVar(out, name, arguments);
  if (is(name, "GetErrorMsg")) {
    out.appendText(request_->getErrorMessage());
    return true;
  }
  if (is(name, "GetUserVar")) return getUserVar(out, name, arguments);
  if (is(name, "GetFinalAction")) return getFinalAction(out, name);
  if (is(name, "RunDynamo")) return runDynamo(out, name, arguments);
  if (is(name, "GetCookieVar")) return getCookieVar(out, name, arguments);
  if (is(name, "FormatUserVar")) return formatUserVar(out, name, arguments);
  if (is(name, "IfUserVar")) return ifUserVar(out, name, arguments);
  if (is(name, "TestContext")) return testContext(out, name);
  UFCUtility::reportAppError(request_->getErrorHandler(), ICOErrorHandler::ecoError, FS_MSG_TAG_UNKNOWN,
                             name.c_str());
  return false;
}

// Requires exactly count arguments, so once this returns true a caller may index values from 0 to
// count - 1 without a check. After false, values may be partly filled.
bool CFSTagHandler::readStrings(const std::string& name, const std::vector<std::string>& arguments,
                                size_t count, std::vector<std::string>& values) {
  ICOErrorHandler& handler = request_->getErrorHandler();
  if (arguments.size() != count) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_COUNT, name.c_str());
    return false;
  }
  values.assign(count, std::string());
  for (size_t i = 0; i < count; ++i) {
    if (!UCOParse::getStringParam(values[i], arguments[i])) {
      // The message counts arguments from 1: a bad arguments[2] is reported as argument 3.
      UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_TAG_ARGUMENT_FORM,
                                 static_cast<int>(i + 1), name.c_str());
      return false;
    }
  }
  return true;
}

// Only an SQL target refuses a value, so the one message here is about SQL. Inside a literal it
// refuses a value with a backslash; elsewhere, one that is not a plain number or whose minus sign
// would follow another.
bool CFSTagHandler::appendValue(CFSTagOutput& out, const std::string& name, const std::string& value) {
  if (out.appendRequestValue(value)) return true;
  UFCUtility::reportAppError(request_->getErrorHandler(), ICOErrorHandler::ecoError, FS_MSG_SQL_VALUE_NOT_NUMBER,
                             name.c_str());
  return false;
}

// fgfinal lands in a form's action: a script-running URL there would run on the exit page, and
// another host's would receive the answers and the signed script.
bool CFSTagHandler::getFinalAction(CFSTagOutput& out, const std::string& name) {
  const std::string& action = request_->getState().getFinalAction();
  std::string ownHost;
  // Without a Host header the check below runs with an empty host name.
  if (!request_->getRequest().getServerVariable("HTTP_HOST", ownHost)) ownHost.clear();
  if (!UFSFinalAction::isAllowed(action, ownHost, request_->getReportServers())) {
    UFCUtility::reportAppError(request_->getErrorHandler(), ICOErrorHandler::ecoError, FS_MSG_FINAL_ACTION_REFUSED,
                               name.c_str());
    return false;
  }
  // An allowed action is still request text, so in markup its quotes and ampersands are escaped
  // like those of other values.
  return appendValue(out, name, action);
}

bool CFSTagHandler::getServerVar(CFSTagOutput& out, const std::string& name,
                                 const std::vector<std::string>& arguments) {
  std::vector<std::string> strings;
  if (!readStrings(name, arguments, 1, strings)) return false;
  std::string value;
  // An unset variable reads as empty text. Markup accepts that and shows nothing, but SQL outside
  // a literal refuses it, since empty text is not a number.
  if (!request_->getRequest().getServerVariable(strings[0], value)) value.clear();
  return appendValue(out, name, value);
}

bool CFSTagHandler::getUserVar(CFSTagOutput& out, const std::string& name,
                               const std::vector<std::string>& arguments) {
  std::vector<std::string> strings;
  if (!readStrings(name, arguments, 1, strings)) return false;
  std::vector<std::string> values;
  CFSUserVariables(request_->getRequest()).getValues(strings[0], values);
  for (size_t i = 0; i < values.size(); ++i) {
    // The comma goes only between values. In SQL outside a literal, the values 3 and 7 give 3,7
    // while 3 and x write "3," and then fail on x. When there are no values, nothing is written
    // and the tag succeeds.
    if (i > 0) out.appendText(',');
    if (!appendValue(out, name, values[i])) return false;
  }
  return true;
}

bool CFSTagHandler::runDynamo(CFSTagOutput& out, const std::string& name,
                              const std::vector<std::string>& arguments) {
  std::vector<std::string> strings;
  if (!readStrings(name, arguments, 1, strings)) return false;
  ICOErrorHandler& handler = request_->getErrorHandler();
  const IFGDynamo* dynamo = request_->getModel().getDynamoMgr()->findDynamo(strings[0]);
  if (dynamo == nullptr) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_DYNAMO_UNKNOWN, strings[0].c_str());
    return false;
  }
  // The dynamo writes into its own string, so a failed generation adds nothing to out.
  std::string html;
  if (!CFSDynamoGenerator(*request_, *dynamo).generate(html)) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_DYNAMO_FAILED, strings[0].c_str());
    return false;
  }
  // The result is finished output; escaping it here would turn its markup into visible text.
  out.appendText(html);
  return true;
}

bool CFSTagHandler::getCookieVar(CFSTagOutput& out, const std::string& name,
                                 const std::vector<std::string>& arguments) {
  std::vector<std::string> strings;
  if (!readStrings(name, arguments, 1, strings)) return false;
  std::string value;
  request_->getRequest().getCookie(strings[0], value);
  // The browser supplies cookies, so the value is treated like a request parameter.
  return appendValue(out, name, value);
}

bool CFSTagHandler::formatUserVar(CFSTagOutput& out, const std::string& name,
                                  const std::vector<std::string>& arguments) {
  std::vector<std::string> strings;
  if (!readStrings(name, arguments, 3, strings)) return false;
  const std::string& format = strings[1];
  const std::string& separator = strings[2];
  std::vector<std::string> values;
  CFSUserVariables(request_->getRequest()).getValues(strings[0], values);
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.appendText(separator);
    // The format goes out character by character, so an SQL output knows at each percent sign
    // whether it stands inside a literal. In plain SQL the format '%' opens a literal with its
    // first quote, the value O'Neil is then written with its quote doubled, and the result is
    // 'O''Neil'. Without the quotes in the format the same value would be refused.
    const bool written = fsPercentSubstitute(
        format, [&out](char c) { out.appendText(c); },
        [&] { return appendValue(out, name, values[i]); });
    if (!written) return false;
  }
  return true;
}

bool CFSTagHandler::ifUserVar(CFSTagOutput& out, const std::string& name,
                              const std::vector<std::string>& arguments) {
  std::vector<std::string> strings;
  if (!readStrings(name, arguments, 4, strings)) return false;
  // The text to compare with is passed in double quotes: the argument Red goes in as "Red", quotes
  // included.
  const bool equal = request_->comparePart(strings[0], 1, "\"" + strings[1] + "\"");
  // The request value only selects one of the tag's two texts and is not written itself, so
  // appendText is enough.
  out.appendText(equal ? strings[2] : strings[3]);
  return true;
}

bool CFSTagHandler::testContext(CFSTagOutput& out, const std::string& name) {
  CWBHttpRequest& request = request_->getRequest();
  IWBHttpContext& context = request.getContext();
  // This comes before the tables, so the cookie has been set even when a value below is refused.
  context.setCookie("BITE_COOKIE", "KWRBITES", "", "", "/", false);

  out.appendText("<h1>Server Values</h1>\r\n<table border=2>\r\n<tr><th>Variable</th><th>Value</th></tr>\r\n");
  for (const char* variable : kServerVariables) {
    out.appendText("<tr><td>");
    out.appendText(variable);
    out.appendText("</td><td>");
    std::string value;
    // Unset and empty are kept apart: an unset variable shows -- NULL --, an empty one a
    // non-breaking space.
    if (!request.getServerVariable(variable, value)) {
      out.appendText("-- NULL --");
    } else if (value.empty()) {
      out.appendText("&nbsp;");
    } else if (!appendValue(out, name, value)) {
      return false;
    }
    out.appendText("</td></tr>\r\n");
  }
  out.appendText("</table>\r\n");

  // Writes the parameter table and the cookie table. Keys go through appendValue as well as
  // values, because the browser chooses both. A refused text gives false with the table left open,
  // and testContext must pass that on.
  const auto table = [&](const char* title, const char* header, const CWBHttpRequest::List& list) {
    out.appendText(title);
    out.appendText("<table border=2>\r\n");
    out.appendText(header);
    for (const auto& [key, value] : list) {
      out.appendText("<tr><td>");
      if (!appendValue(out, name, key)) return false;
      out.appendText("</td>\r\n<td>");
      if (!appendValue(out, name, value)) return false;
      out.appendText("</td>\r\n</tr>");
    }
    out.appendText("</table>\r\n");
    return true;
  };
  if (!table("<h1>Query Values</h1>\r\n", "<tr><th>Variable</th><th>Value</th></tr>\r\n", request.getParameters())) {
    return false;
  }
  if (!table("<h1>Cookie Values</h1>\r\n", "<tr><th>Cookie</th><th>Value</th></tr>\r\n", request.getCookies())) {
    return false;
  }

  out.appendText("\r\n<p>i = ");
  out.appendText(UCOStringUtils::asString(countFloatingLoop()));
  out.appendText("</p>\r\n\r\n<p>");
  out.appendText(UFCStringRes::getAppString(1));
  out.appendText("</p>\r\n\r\n<p>");
  out.appendText(UFCStringRes::getUserString(context, 1));
  out.appendText("</p>\r\n");
  return true;
}
