#pragma once

#include <cstddef>
#include <string>

#include "CWBVarList.h"

class IWBHttpContext;

// One request's parameters, cookies and server variables as the servers read them: each list is
// fetched from the context once, on first use, and looked up without regard to letter case, the
// first occurrence of a name giving its value. Belongs to one request thread.
class CWBHttpRequest {
 public:
  using List = CWBVarList::List;

  explicit CWBHttpRequest(IWBHttpContext& context);
  CWBHttpRequest(const CWBHttpRequest&) = delete;
  CWBHttpRequest& operator=(const CWBHttpRequest&) = delete;
  ~CWBHttpRequest() = default;

  // The single header line "content-type: text/html"; false when the context refused it (it
  // sends headers once per request).
  bool sendHtmlHeader();
  // Callers pass a fresh, empty out.
  bool getServerVariable(const std::string& name, std::string& out);
  // Names in case-insensitive order, equal names in arrival order.
  const List& getParameters();
  // At most limit parameters are read; set before they are first read.
  void setParameterLimit(size_t limit) { parameterLimit_ = limit; }
  // True when the request carried more parameters than the limit (those past it are dropped).
  bool hasTooManyParameters() {
    getParameters();
    return parametersDropped_;
  }
  const List& getCookies();
  // The first value of name; out is left unchanged when there is none.
  bool getParameter(const std::string& name, std::string& out);
  bool getCookie(const std::string& name, std::string& out);

  IWBHttpContext& getContext() const { return context_; }

 private:
  static bool findFirst(const List& list, const std::string& name, std::string& out);

  IWBHttpContext& context_;
  List parameters_;
  bool parametersRead_ = false;
  size_t parameterLimit_ = SIZE_MAX;
  bool parametersDropped_ = false;
  List cookies_;
  bool cookiesRead_ = false;
};
