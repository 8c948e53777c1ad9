#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "IWBHttpContext.h"

// A web context in memory: parameters and server variables in, headers and body out.
class RSTestContext : public IWBHttpContext {
 public:
  RSTestContext& param(const std::string& name, const std::string& value) {
    parameters.emplace_back(name, value);
    return *this;
  }

  bool sendHeaders(const char* headerLines) override;
  bool write(const char* data, int length) override;
  bool setCookie(const char*, const char*, const char*, const char*, const char*, bool) override { return true; }
  void getCookies(IWBVarList&) override {}
  void getParameters(IWBVarList& out) override;
  bool getServerVariable(const char* name, IWBString& out) override;

  // Serves the context through the report server's entry point.
  bool serve();

  std::vector<std::pair<std::string, std::string>> parameters;
  std::map<std::string, std::string> serverVariables;
  bool failWrites = false;
  // Fault injection: getParameters throws what this names.
  enum class Throw { nothing, logic, runtime, standard, pointer, other };
  Throw throwOnParameters = Throw::nothing;
  std::string headers;
  bool headersSent = false;
  std::string body;
};
