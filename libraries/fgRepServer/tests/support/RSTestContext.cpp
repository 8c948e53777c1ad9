#include "RSTestContext.h"

#include <stdexcept>

#include "CCOLogicException.h"
#include "IWBString.h"
#include "IWBVarList.h"
#include "UFGRepServer.h"

bool RSTestContext::sendHeaders(const char* headerLines) {
  if (headersSent) return false;
  headersSent = true;
  headers = headerLines;
  return true;
}

bool RSTestContext::write(const char* data, int length) {
  if (length <= 0) return true;
  if (failWrites) return false;
  body.append(data, static_cast<size_t>(length));
  return true;
}

void RSTestContext::getParameters(IWBVarList& out) {
  switch (throwOnParameters) {
    case Throw::nothing: break;
    case Throw::logic: throw CCOLogicException("RSTestContext", 7);
    case Throw::runtime: throw std::runtime_error("runtime text");
    case Throw::standard: throw std::logic_error("logic text");
    case Throw::pointer: throw new std::runtime_error("pointer text");
    case Throw::other: throw 42;
  }
  for (const auto& [name, value] : parameters) out.add(name.c_str(), value.c_str());
}

bool RSTestContext::getServerVariable(const char* name, IWBString& out) {
  const auto found = serverVariables.find(name);
  if (found == serverVariables.end()) return false;
  out.assign(found->second.c_str());
  return true;
}

bool RSTestContext::serve() { return UFGRepServer_ProcessRequest(this); }
