#pragma once
#include <string>

#include "IWBHttpContext.h"
#include "platform/isapi.h"

// The web context of one request of an IIS-style extension, over the request's control block.
// Made on the stack of HttpExtensionProc and gone when it returns.
class CWBISAPIContext : public IWBHttpContext {
 public:
  explicit CWBISAPIContext(platform::isapi::ExtensionControlBlock& ecb) : ecb_(ecb) {}
  CWBISAPIContext(const CWBISAPIContext&) = delete;
  CWBISAPIContext& operator=(const CWBISAPIContext&) = delete;
  ~CWBISAPIContext() = default;

  bool sendHeaders(const char* headerLines) override;
  bool write(const char* data, int length) override;
  bool setCookie(const char* name, const char* value, const char* expires, const char* domain, const char* path,
                 bool secure) override;
  void getCookies(IWBVarList& out) override;
  void getParameters(IWBVarList& out) override;
  bool getServerVariable(const char* name, IWBString& out) override;

 private:
  // The variable's text; false when the server has none.
  bool readVariable(const char* name, std::string& value);
  // The whole request body; false when it cannot be read completely.
  bool readBody(std::string& body);

  platform::isapi::ExtensionControlBlock& ecb_;
  bool headersSent_ = false;
  std::string pendingCookies_;
};
