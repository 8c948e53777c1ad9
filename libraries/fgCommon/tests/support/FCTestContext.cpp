/*
 * Plays the web server's side of a request in memory. Inputs are served from public containers
 * that a test fills beforehand, and output is gathered in public members that it reads afterwards.
 * The fail flags and throwOnParameters turn single calls into failures.
 */
#include "FCTestContext.h"

#include <stdexcept>

#include "CCOLogicException.h"
#include "IWBString.h"
#include "IWBVarList.h"

bool FCTestContext::sendHeaders(const char* headerLines) {
  // A refused call leaves the stored headers as they were, so a second call cannot overwrite the
  // first.
  if (headersSent || failHeaders) return false;
  headersSent = true;
  headers = headerLines;
  return true;
}

bool FCTestContext::write(const char* data, int length) {
  // Checked before failWrites, so an empty write succeeds even when writes are set to fail.
  if (length <= 0) return true;
  if (failWrites) return false;
  body.append(data, static_cast<size_t>(length));
  return true;
}

bool FCTestContext::setCookie(const char* name, const char* value, const char* expires, const char* domain,
                              const char* path, bool secure) {
  sentCookies.push_back({name, value, expires, domain, path, secure});
  return true;
}

void FCTestContext::getCookies(IWBVarList& out) {
  ++cookieReads;
  for (const auto& [name, value] : cookies) out.add(name.c_str(), value.c_str());
}

void FCTestContext::getParameters(IWBVarList& out) {
  // Counted before the switch, so a read that throws is counted as well.
  ++parameterReads;
  switch (throwOnParameters) {
    case Throw::nothing: break;
    case Throw::logic: throw CCOLogicException(thrower_, 7);
    case Throw::runtime: throw std::runtime_error("runtime text");
    case Throw::standard: throw std::logic_error("logic text");
    // Throws a pointer, which a handler for std::exception& does not match; whoever catches it has
    // to delete the object.
    case Throw::pointer: throw new std::runtime_error("pointer text");
    case Throw::other: throw 42;
  }
  for (const auto& [name, value] : parameters) out.add(name.c_str(), value.c_str());
}

bool FCTestContext::getServerVariable(const char* name, IWBString& out) {
  const auto found = serverVariables.find(name);
  if (found == serverVariables.end()) return false;
  out.assign(found->second.c_str());
  return true;
}
