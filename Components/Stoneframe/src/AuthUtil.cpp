#include "AuthUtil.h"

#include <cctype>
#include <cstdlib>

namespace {

std::string cookieHeader() {
  if (const char* header = std::getenv("HTTP_COOKIE")) return header;
  // The variable's name as a server that prefixes every header variable with HTTP_ spells it.
  std::string fallback = "HTTP_COOKIE";
  for (char& c : fallback) {
    if (c == '-') c = '_';
  }
  if (const char* header = std::getenv(("HTTP_" + fallback).c_str())) return header;
  return "";
}

bool startsWithIgnoringCase(const std::string& text, size_t at, const std::string& key) {
  if (text.size() - at < key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[at + i])) != std::toupper(static_cast<unsigned char>(key[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string AuthUtil::getCookie(std::string& name) {
  const std::string header = cookieHeader();
  if (header.empty() || name.empty()) return header.empty() ? std::string() : header;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string key = name.find('=') == std::string::npos ? name + "=" : name;
  // A cookie starts the header or follows a ";" and blanks: only there does a name begin, so
  // "XSID=" or "SID2=" is no cookie named SID.
  size_t at = 0;
  while (at < header.size()) {
    while (at < header.size() && (header[at] == ' ' || header[at] == '\t')) ++at;
    if (startsWithIgnoringCase(header, at, key)) return header.substr(at + key.size());
    const size_t next = header.find(';', at);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return "";
}
