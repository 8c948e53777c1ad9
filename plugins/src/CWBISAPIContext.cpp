/*
 * Answers the web context's calls through the callbacks and fields of the extension control block.
 * Cookies gather in pendingCookies_ until sendHeaders sends them with the caller's header lines,
 * so they have to be set before it. Parameters come from the query string for GET and from the
 * complete body for POST, and the shared text routines split them into the caller's list. Server
 * variables and the cookie header both go through readVariable.
 */
#include "CWBISAPIContext.h"

#include <strings.h>

#include <new>
#include <string_view>
#include <vector>

#include "IWBString.h"
#include "WBTextRoutines.h"

using namespace platform::isapi;

namespace {

bool sameTextNoCase(const char* a, const char* b) { return a != nullptr && strcasecmp(a, b) == 0; }

}  // namespace

bool CWBISAPIContext::sendHeaders(const char* headerLines) {
  if (headersSent_) return false;
  // Set before the attempt, so a failed send also uses up the only try.
  headersSent_ = true;
  if (ecb_.serverSupportFunction == nullptr) return false;
  // The last line break is the blank line that ends the header block, so the caller's own lines
  // must each bring their line break.
  const std::string block = pendingCookies_ + (headerLines != nullptr ? headerLines : "") + "\r\n";
  return ecb_.serverSupportFunction(ecb_.connection, HSE_REQ_SEND_RESPONSE_HEADER, nullptr, block.c_str()) ==
         ERROR_SUCCESS;
}

bool CWBISAPIContext::write(const char* data, int length) {
  if (length <= 0) return true;
  if (data == nullptr || ecb_.writeClient == nullptr) return false;
  uint32_t remaining = static_cast<uint32_t>(length);
  while (remaining > 0) {
    // The count goes in as the bytes offered and comes back as the bytes taken. Zero ends the loop
    // as a failure, since it would otherwise never finish.
    uint32_t count = remaining;
    if (ecb_.writeClient(ecb_.connection, data, &count) != ERROR_SUCCESS || count == 0) return false;
    // Keeps the unsigned remaining from wrapping below zero if more is reported than was offered.
    if (count > remaining) count = remaining;
    data += count;
    remaining -= count;
  }
  return true;
}

bool CWBISAPIContext::setCookie(const char* name, const char* value, const char* expires, const char* domain,
                                const char* path, bool secure) {
  pendingCookies_ += "Set-Cookie: " + formatCookie(name, value, expires, domain, path, secure) + "\r\n";
  return true;
}

bool CWBISAPIContext::readVariable(const char* name, std::string& value) {
  if (name == nullptr || ecb_.getServerVariable == nullptr) return false;
  uint32_t size = 0;
  // The first call passes no buffer and only asks for the size, so "insufficient buffer" is the
  // expected answer and any other means there is no value.
  if (ecb_.getServerVariable(ecb_.connection, name, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER || size == 0)
    return false;
  // One byte more than asked for leaves room for a terminator: a size of 5 gives 6 bytes, the last
  // forced to NUL below.
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  uint32_t bufferSize = static_cast<uint32_t>(buffer.size());
  if (ecb_.getServerVariable(ecb_.connection, name, buffer.data(), &bufferSize) != ERROR_SUCCESS) return false;
  buffer.back() = '\0';
  value = buffer.data();
  return true;
}

void CWBISAPIContext::getCookies(IWBVarList& out) {
  std::string header;
  if (readVariable("HTTP_COOKIE", header)) parseCookieHeader(header.c_str(), out);
}

bool CWBISAPIContext::readBody(std::string& body) {
  const uint32_t total = ecb_.totalBytes;
  // The server may hand over the first part of the body with the request. It is capped at the
  // total, so the subtraction in the read loop cannot wrap.
  const uint32_t available = ecb_.availableBytes <= total ? ecb_.availableBytes : total;
  if (available > 0 && ecb_.availableData == nullptr) return false;
  try {
    body.assign(reinterpret_cast<const char*>(ecb_.availableData), available);
    if (available == total) return true;
    if (ecb_.readClient == nullptr) return false;
    body.resize(total);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Reading goes on behind the part already copied: with 100 of 250 bytes available, the first
  // call asks for 150.
  uint32_t done = available;
  while (done < total) {
    uint32_t count = total - done;
    if (ecb_.readClient(ecb_.connection, body.data() + done, &count) != ERROR_SUCCESS || count == 0) return false;
    done += count < total - done ? count : total - done;
  }
  return true;
}

void CWBISAPIContext::getParameters(IWBVarList& out) {
  const char* method = ecb_.method != nullptr ? ecb_.method : "";
  if (std::string_view(method) == "GET") {
    const std::string query = ecb_.queryString != nullptr ? ecb_.queryString : "";
    parseUrlEncoded(query.data(), static_cast<std::ptrdiff_t>(query.size()), out);
    return;
  }
  if (std::string_view(method) != "POST") return;
  std::string body;
  // An incomplete body gives no parameters at all rather than the first few.
  if (!readBody(body)) return;
  const auto length = static_cast<std::ptrdiff_t>(body.size());
  if (sameTextNoCase(ecb_.contentType, "application/x-www-form-urlencoded")) {
    parseUrlEncoded(body.data(), length, out);
  } else if (sameTextNoCase(ecb_.contentType, "text/plain")) {
    parseTextPlain(body.data(), length, out);
  }
  // multipart/form-data and every other type: no parameters
}

bool CWBISAPIContext::getServerVariable(const char* name, IWBString& out) {
  // Cleared first, so out is empty when the variable is not found.
  out.assign("");
  std::string value;
  if (!readVariable(name, value)) return false;
  out.assign(value.c_str());
  return true;
}
