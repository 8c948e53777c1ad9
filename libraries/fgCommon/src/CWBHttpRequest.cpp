/*
 * Wraps a web context and gives its parameters and cookies as lists that are fetched on first use
 * and then kept. The single-value lookups go through the same lists, so the context is asked once
 * for each kind however many names are looked up.
 */
#include "CWBHttpRequest.h"

#include "CWBString.h"
#include "IWBHttpContext.h"

CWBHttpRequest::CWBHttpRequest(IWBHttpContext& context) : context_(context) {}

bool CWBHttpRequest::sendHtmlHeader() { return context_.sendHeaders("content-type: text/html\r\n"); }

bool CWBHttpRequest::getServerVariable(const std::string& name, std::string& out) {
  CWBString target(out);
  return context_.getServerVariable(name.c_str(), target);
}

const CWBHttpRequest::List& CWBHttpRequest::getParameters() {
  if (!parametersRead_) {
    // Set before the call, so that a context that throws is not asked again and cannot add its
    // first pairs twice.
    parametersRead_ = true;
    CWBVarList target(parameters_, parameterLimit_);
    context_.getParameters(target);
    parametersDropped_ = target.overflowed();
  }
  return parameters_;
}

const CWBHttpRequest::List& CWBHttpRequest::getCookies() {
  if (!cookiesRead_) {
    cookiesRead_ = true;
    CWBVarList target(cookies_);
    context_.getCookies(target);
  }
  return cookies_;
}

bool CWBHttpRequest::getParameter(const std::string& name, std::string& out) {
  return findFirst(getParameters(), name, out);
}

bool CWBHttpRequest::getCookie(const std::string& name, std::string& out) { return findFirst(getCookies(), name, out); }

bool CWBHttpRequest::findFirst(const List& list, const std::string& name, std::string& out) {
  // Equivalent names keep arrival order, so the lower bound is the first occurrence.
  const auto found = list.lower_bound(name);
  // The lower bound of a missing name is the next greater one: "b" in a list of "a" and "c" lands
  // on "c" and must be refused.
  if (found == list.end() || list.key_comp()(name, found->first)) return false;
  out = found->second;
  return true;
}
