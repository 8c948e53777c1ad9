/*
 * Builds the HTML replies of the report server as strings: the sign-on form, the missing-report
 * page, the redirect and the error page. Request values and URLs are encoded for the place they
 * land in, whether an attribute or a script string, while resource strings and the message and
 * link text arguments go in unchanged and must already be fit for HTML.
 */
#include "FGRepPages.h"

#include <sstream>

#include "CWBHttpRequest.h"
#include "UCOStringUtils.h"
#include "UFCStringRes.h"

namespace {

// These must match the input names in the form below; a name that is missing here would come back
// twice, as a hidden field and as an input.
const char* const kSignOnNames[] = {"fgUserClass", "fgUserClassPassword", "fgDatabaseUserId", "fgDatabasePassword"};

bool isSignOnName(const std::string& name) {
  for (const char* signOnName : kSignOnNames)
    if (UCOStringUtils::cmpNoCase(name, signOnName)) return true;
  return false;
}

// None of these characters can end a script string or an attribute, so they pass unescaped.
// Quotes, backslashes, "&", "<" and "%" are left out.
bool isPlainUrlCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == ':' ||
         c == '.' || c == '-' || c == '_' || c == '~';
}

}  // namespace

std::string scriptStringEncode(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    if (isPlainUrlCharacter(c)) {
      out += c;
      continue;
    }
    // A plain char may be negative for bytes from 0x80 up, and the shift would then index before
    // the digits. A single quote, 0x27, gives digits 2 and 7: \x27.
    const auto byte = static_cast<unsigned char>(c);
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0f];
  }
  return out;
}

// The form has no action, so the browser posts it back to the address it came from, and the hidden
// fields repeat the report request with the new sign-on values. Earlier content of reply is
// replaced.
void writeSignOnForm(CWBHttpRequest& request, const CFGSignOn& signOn, std::string& reply) {
  const IWBHttpContext& context = request.getContext();
  auto user = [&context](uint32_t id) { return UFCStringRes::getUserString(context, id); };
  std::ostringstream page;
  page << "<html>\r\n<head>\r\n<title>" << user(4) << "</title>\r\n</head>\r\n<body bgcolor=\"#ffffcc\">\r\n"
       << "<form method=\"POST\">\r\n\r\n";
  for (const auto& [name, value] : request.getParameters()) {
    // Sign-on values are left out in any letter case, which also keeps a submitted password from
    // returning in a hidden field.
    if (isSignOnName(name)) continue;
    page << "<input type=\"hidden\" name=\"" << UCOStringUtils::formValueEncode(name) << "\" value=\""
         << UCOStringUtils::formValueEncode(value) << "\">\r\n";
  }
  page << "\r\n<center>\r\n<table border=\"2\" bgcolor=\"#cccccc\" cellpadding=\"2\" cellspacing=\"0\"><tr><td>\r\n"
          "<table border=\"0\" bgcolor=\"#cccccc\" cellpadding=\"4\" cellspacing=\"0\">\r\n<tr>\r\n"
          "<td align=\"center\" bgcolor=\"#336699\">\r\n\t<font color=\"#ffffff\" face=\"Verdana,Arial\"><b>"
       << user(4)
       << "</b></font>\r\n</td>\r\n</tr>\r\n<tr align=\"left\">\r\n<td>\r\n\t<br>\r\n"
          "\t<font face=\"Arial\">&nbsp;&nbsp;<b>"
       << user(5)
       << "</b></font>\r\n\t<table cellpadding=\"20\" cellspacing=\"0\" border=\"1\"><tr><td>\r\n\t<p>\r\n"
          "\t<font face=\"Arial\">"
       << user(10) << "</font><br>\r\n\t<input type=\"text\" size=\"40\" name=\"fgUserClass\" value=\""
       << UCOStringUtils::formValueEncode(signOn.userClass) << "\">\r\n\t</p>\r\n\t<p>\r\n\t<font face=\"Arial\">"
       << user(6)
       << ":</font><br>\r\n\t<input type=\"password\" size=\"40\" name=\"fgUserClassPassword\">\r\n\t</p>\r\n"
          "\t</table>\r\n</td>\r\n</tr>\r\n<tr align=\"left\">\r\n<td>\r\n\t<br>\r\n"
          "\t<font face=\"Arial\">&nbsp;&nbsp;<b>"
       << user(7)
       << "</b></font>\r\n\t<table cellpadding=\"20\" cellspacing=\"0\" border=\"1\"><tr><td>\r\n\t<p>\r\n"
          "\t<font face=\"Arial\">"
       << user(9) << "</font><br>\r\n\t<input type=\"text\" size=\"40\" name=\"fgDatabaseUserId\" value=\""
       << UCOStringUtils::formValueEncode(signOn.databaseUserId)
       << "\">\r\n\t</p>\r\n\t<p>\r\n\t<font face=\"Arial\">" << user(6)
       << "</font><br>\r\n\t<input type=\"password\" size=\"40\" name=\"fgDatabasePassword\">\r\n\t</p>\r\n"
          "\t</table>\r\n</td>\r\n</tr>\r\n<tr>\r\n<td align=\"right\">\r\n\t<br>\r\n\t<input type=\"submit\" value=\""
       << user(8)
       << "\" style=\"width: 100px\">\r\n</td>\r\n</tr>\r\n</table>\r\n</td></tr></table>\r\n</center>\r\n"
          "</form>\r\n</body>\r\n</html>\r\n";
  reply = page.str();
}

// The script is turned into HTML text before its line feeds become <br>, or the new tags would be
// escaped too. It is passed as a printf argument, so percent signs in it stay as they are.
std::string missingReportPage(const std::string& message, const std::string& script) {
  std::string shown = UCOStringUtils::asHTML(script);
  UCOStringUtils::replaceAll(shown, "\n", "<br>");
  std::string page;
  UCOStringUtils::sprintf(page, "<html>\r\n<head></head>\r\n<body>\r\n\r\n%s<br>\r\n%s\r\n\r\n</body>\r\n</html>\r\n",
                          message.c_str(), shown.c_str());
  return page;
}

// The URL appears twice with different encodings: once in a script string for the automatic jump,
// once in an attribute for the link, which still works when scripts are off. replace keeps this
// page out of the browser's history.
std::string redirectPage(const std::string& url, const std::string& linkText) {
  std::string page;
  UCOStringUtils::sprintf(page,
                          "<html><head></head><body onLoad=\"window.location.replace('%s')\">\r\n"
                          "<a href=\"%s\">%s</a>\r\n\r\n</body>\r\n</html>\r\n",
                          scriptStringEncode(url).c_str(), UCOStringUtils::formValueEncode(url).c_str(),
                          linkText.c_str());
  return page;
}

std::string errorPage() {
  return "<html>\r\n<head></head>\r\n<body>\r\n\r\n" + UFCStringRes::getAppString(1029) +
         "\r\n\r\n</body>\r\n</html>\r\n";
}
