/*
 * Gives tests the texts they expect, taken from UFCStringRes itself, so that expectations need not
 * repeat the wording.
 */
#include "FCTestMessages.h"

#include "IWBHttpContext.h"
#include "UCOStringUtils.h"
#include "UFCStringRes.h"

// The caller should treat the argument list as used up afterwards and still has to call va_end on
// it.
std::string fcAppMessageV(uint32_t id, va_list arguments) {
  // A local string, so the pointer from c_str stays valid while the text is formatted.
  const std::string format = UFCStringRes::getAppString(id);
  std::string text;
  UCOStringUtils::vsprintf(text, format.c_str(), arguments);
  return text;
}

namespace {

// Offers no cookies, parameters or server variables, so a lookup finds no preference of the
// request in it.
class NoContext : public IWBHttpContext {
 public:
  bool sendHeaders(const char*) override { return false; }
  bool write(const char*, int) override { return false; }
  bool setCookie(const char*, const char*, const char*, const char*, const char*, bool) override { return false; }
  void getCookies(IWBVarList&) override {}
  void getParameters(IWBVarList&) override {}
  bool getServerVariable(const char*, IWBString&) override { return false; }
};

}  // namespace

std::string fcUserString(uint32_t id) {
  NoContext context;
  return UFCStringRes::getUserString(context, id);
}
