/*
 * Answers the web context's calls from the parameter blocks of the session and the request.
 * Response headers and cookies are put into srvhdrs, and sendHeaders starts the response from
 * there, so cookies have to be set before it. Parameters come from the query for GET, or for POST
 * from a body read in full by its content-length. CGI variable names are mapped to block entries
 * or request headers by variable.
 */
#include "CWBNSAPIContext.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "IWBString.h"
#include "WBTextRoutines.h"

using namespace platform::nsapi;

namespace {

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool CWBNSAPIContext::sendHeaders(const char* headerLines) {
  // Only the first call can start the response; a first call that fails is not repeated either.
  if (headersSent_) return false;
  headersSent_ = true;
  const char* p = headerLines != nullptr ? headerLines : "";
  // Each round takes one "name: value" line. From "Content-Type: text/html\r\n" it gets the name
  // before the colon and the value without the blanks in front of it.
  while (const char* colon = std::strchr(p, ':')) {
    std::string name(p, colon);
    const char* value = colon + 1;
    while (*value == ' ' || *value == '\t') ++value;
    const char* lineEnd = value + std::strcspn(value, "\r\n");
    // A line must end in a line break. One without it stops the call before the response starts,
    // though the lines before it are already in srvhdrs.
    if (*lineEnd == '\0') return false;
    // The loop repeats until no entry of that name is left, so the caller's header replaces
    // existing ones instead of standing beside them.
    while (rq_->srvhdrs.remove(name)) {
    }
    rq_->srvhdrs.insert(std::move(name), std::string(value, lineEnd));
    // Moves past the line break and any blank lines to the next name.
    p = lineEnd;
    while (isWhiteSpace(*p)) ++p;
  }
  protocolStatus(sn_, rq_, PROTOCOL_OK, nullptr);
  return protocolStartResponse(sn_, rq_) == REQ_PROCEED;
}

bool CWBNSAPIContext::write(const char* data, int length) {
  while (length > 0) {
    const int count = netWrite(sn_, data, length);
    if (count <= 0) return false;  // IO_ERROR or no progress
    data += count;
    length -= count;
  }
  return true;
}

bool CWBNSAPIContext::setCookie(const char* name, const char* value, const char* expires, const char* domain,
                                const char* path, bool secure) {
  // Inserted without removing earlier entries, so several cookies can stand side by side.
  rq_->srvhdrs.insert("Set-Cookie", formatCookie(name, value, expires, domain, path, secure));
  return true;
}

void CWBNSAPIContext::getCookies(IWBVarList& out) {
  const char* header = nullptr;
  if (requestHeader("cookie", &header, sn_, rq_) == REQ_PROCEED && header != nullptr) parseCookieHeader(header, out);
}

void CWBNSAPIContext::getParameters(IWBVarList& out) {
  const char* method = rq_->reqpb.findValue("method");
  if (method == nullptr) return;
  if (std::string_view(method) == "GET") {
    const char* query = rq_->reqpb.findValue("query");
    if (query != nullptr) parseUrlEncoded(query, static_cast<std::ptrdiff_t>(std::strlen(query)), out);
    return;
  }
  if (std::string_view(method) != "POST") return;

  const char* lengthText = nullptr;
  if (requestHeader("content-length", &lengthText, sn_, rq_) != REQ_PROCEED || lengthText == nullptr) return;
  // Text that does not start with a number gives 0 here, and the call ends without parameters.
  const long long length = std::atoll(lengthText);
  if (length <= 0) return;
  std::string body;
  try {
    body.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    // The length comes from the client. One too large for memory ends here, and one beyond the
    // string's own limit in the next handler; both give no parameters.
    return;
  } catch (const std::length_error&) {
    return;
  }
  size_t done = 0;
  while (done < body.size()) {
    const size_t wanted = body.size() - done;
    // netbufRead counts in int, so one read asks for at most 0x40000000 bytes; a body of three
    // times that size takes at least three reads.
    const int count = netbufRead(sn_, body.data() + done, wanted > 0x40000000u ? 0x40000000 : static_cast<int>(wanted));
    if (count <= 0) return;  // end of input or error before the whole body
    done += static_cast<size_t>(count);
  }

  const char* type = nullptr;
  if (requestHeader("content-type", &type, sn_, rq_) != REQ_PROCEED || type == nullptr) return;
  const auto size = static_cast<std::ptrdiff_t>(body.size());
  if (strcasecmp(type, "application/x-www-form-urlencoded") == 0) {
    parseUrlEncoded(body.data(), size, out);
  } else if (strcasecmp(type, "text/plain") == 0) {
    parseTextPlain(body.data(), size, out);
  }
  // multipart/form-data and every other type: no parameters
}

// The result points into the server's blocks, a constant or headerName_, so it has to be copied
// before the next call; getServerVariable does so at once.
const char* CWBNSAPIContext::variable(const char* name) {
  const std::string_view n(name);
  const auto header = [this](const char* headerName) {
    // Stays null when the request has no such header, which is why the result code is not looked
    // at.
    const char* value = nullptr;
    requestHeader(headerName, &value, sn_, rq_);
    return value;
  };
  if (n == "AUTH_TYPE") return rq_->vars.findValue("auth-type");
  if (n == "AUTH_USER" || n == "REMOTE_USER") return rq_->vars.findValue("auth-user");
  if (n == "CONTENT_LENGTH") return header("content-length");
  if (n == "CONTENT_TYPE") return header("content-type");
  if (n == "GATEWAY_INTERFACE") return "CGI/1.1";
  if (n == "PATH_INFO") return rq_->vars.findValue("path-info");
  if (n == "PATH_TRANSLATED") return rq_->vars.findValue("path");
  if (n == "QUERY_STRING") return rq_->reqpb.findValue("query");
  if (n == "REMOTE_ADDR") return sn_->client.findValue("ip");
  if (n == "REMOTE_HOST") {
    const char* host = sessionDns(sn_);
    // Without a host name the client's address stands in for it.
    return host != nullptr ? host : sn_->client.findValue("ip");
  }
  if (n == "REMOTE_IDENT") return header("from");
  if (n == "REQUEST_METHOD") return rq_->reqpb.findValue("method");
  if (n == "SCRIPT_NAME") return rq_->reqpb.findValue("uri");
  if (n == "SERVER_NAME") return header("host");
  if (n == "SERVER_PROTOCOL") return rq_->reqpb.findValue("protocol");
  if (n == "SERVER_SOFTWARE") return systemVersion();
  if (n.size() >= 5 && strncasecmp(name, "HTTP_", 5) == 0) {
    // "HTTP_USER_AGENT" becomes "user-agent". The text is kept in a member because a local string
    // would be gone before the caller reads the result.
    headerName_.clear();
    for (const char c : n.substr(5))
      headerName_ += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return header(headerName_.c_str());
  }
  return nullptr;  // SERVER_PORT and every other name
}

bool CWBNSAPIContext::getServerVariable(const char* name, IWBString& out) {
  if (name == nullptr) return false;
  const char* value = variable(name);
  // Here out keeps its old text when the variable has no value.
  if (value == nullptr) return false;
  out.assign(value);
  return true;
}
