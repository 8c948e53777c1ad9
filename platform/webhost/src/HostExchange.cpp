/*
 * Looks up request headers and names the statuses the host and its plug-ins answer with.
 */
#include "HostExchange.h"

#include <strings.h>

namespace platform::webhost {

// The pointer leads into headers, so it holds only until that list changes.
const std::string* HostRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return &value;
  return nullptr;
}

const char* statusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // Empty rather than null, so callers can append it unchecked: 418 gives the body "418 " and a
    // line end.
    default: return "";
  }
}

}  // namespace platform::webhost
