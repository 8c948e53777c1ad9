#pragma once
#include "IWBHttpContext.h"
#include "platform/nsapi.h"

// The web context of one request of a Netscape-style plug-in, over the parameter blocks of the
// service function. Made on the stack of the service function and gone when it returns.
class CWBNSAPIContext : public IWBHttpContext {
 public:
  CWBNSAPIContext(platform::nsapi::ParameterBlock* pb, platform::nsapi::Session* sn, platform::nsapi::Request* rq)
      : pb_(pb), sn_(sn), rq_(rq) {}
  CWBNSAPIContext(const CWBNSAPIContext&) = delete;
  CWBNSAPIContext& operator=(const CWBNSAPIContext&) = delete;
  ~CWBNSAPIContext() = default;

  bool sendHeaders(const char* headerLines) override;
  bool write(const char* data, int length) override;
  bool setCookie(const char* name, const char* value, const char* expires, const char* domain, const char* path,
                 bool secure) override;
  void getCookies(IWBVarList& out) override;
  void getParameters(IWBVarList& out) override;
  bool getServerVariable(const char* name, IWBString& out) override;

 private:
  // The text of a CGI variable, null when it has none.
  const char* variable(const char* name);

  platform::nsapi::ParameterBlock* pb_;  // not read: the service function's own parameters
  platform::nsapi::Session* sn_;
  platform::nsapi::Request* rq_;
  bool headersSent_ = false;
  std::string headerName_;  // keeps the text "HTTP_" names map to while it is read
};
