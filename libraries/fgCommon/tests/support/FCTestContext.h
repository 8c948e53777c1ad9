#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "IWBHttpContext.h"

// A web context in memory: parameters, cookies and server variables in, headers, cookies and
// body out. Headers go out once, as a web server sends them.
class FCTestContext : public IWBHttpContext {
 public:
  struct Cookie {
    std::string name, value, expires, domain, path;
    bool secure = false;
  };
  // Fault injection: getParameters throws what this names.
  enum class Throw { nothing, logic, runtime, standard, pointer, other };

  bool sendHeaders(const char* headerLines) override;
  bool write(const char* data, int length) override;
  bool setCookie(const char* name, const char* value, const char* expires, const char* domain, const char* path,
                 bool secure) override;
  void getCookies(IWBVarList& out) override;
  void getParameters(IWBVarList& out) override;
  bool getServerVariable(const char* name, IWBString& out) override;

  std::vector<std::pair<std::string, std::string>> parameters;
  std::vector<std::pair<std::string, std::string>> cookies;
  std::map<std::string, std::string> serverVariables;
  bool failHeaders = false;
  bool failWrites = false;
  Throw throwOnParameters = Throw::nothing;

  std::string headers;
  bool headersSent = false;
  std::string body;
  std::vector<Cookie> sentCookies;
  int parameterReads = 0;
  int cookieReads = 0;

 protected:
  // thrower: the file name a logic exception of getParameters carries.
  explicit FCTestContext(const char* thrower) : thrower_(thrower) {}
  FCTestContext(const char* thrower, std::initializer_list<std::pair<std::string, std::string>> parameterList)
      : parameters(parameterList), thrower_(thrower) {}

 private:
  const char* thrower_;
};
