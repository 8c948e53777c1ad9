#include "CFSRequest.h"
#include "CFSTagHandler.h"
#include "CFSTagOutput.h"

bool CFSRequest::handleTag(std::string& out, const std::string& name, const std::vector<std::string>& arguments,
                           bool sqlMode) {
  out.clear();
  // Called directly, an SQL-mode tag is taken to stand inside a quoted literal.
  CFSTagOutput output(out, sqlMode ? FSTextTarget::eSql : FSTextTarget::eMarkup, sqlMode);
  return CFSTagHandler(*this).handle(output, name, arguments);
}
