/*
 * Decides whether a form action stays on an accepted host. The action is first normalised, then
 * split into scheme, authority and the rest. One with neither scheme nor authority is a path and
 * passes, while one with an authority passes only when its host and port match an accepted entry.
 * Whatever cannot be read plainly is refused.
 */
#include "UFSFinalAction.h"

#include <cctype>

namespace {

std::string browserReading(const std::string& action) {
  std::string read;
  for (const char c : action) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) continue;
    // Turns "/\host" into "//host", which is then judged as a host and not as a path.
    read += c == '\\' ? '/' : c;
  }
  return read;
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Authority {
  std::string host;
  std::string port;  // empty: the scheme's default
  bool portGiven = false;
};

// host[:port] with a plain name or address; false for anything a browser might read otherwise
// (user information, escapes, an empty host).
bool readAuthority(const std::string& text, const std::string& scheme, Authority& out) {
  std::string host = lowered(text);
  std::string port;
  bool portGiven = false;
  const size_t bracket = host.rfind(']');
  const size_t colon = host.rfind(':');
  // A colon before the closing bracket belongs to the address: "[::1]" has no port, "[::1]:8080"
  // has port 8080.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    port = host.substr(colon + 1);
    host.erase(colon);
    portGiven = true;
  }
  if (host.empty()) return false;
  const bool bracketed = host.front() == '[' && host.back() == ']';
  for (size_t i = bracketed ? 1 : 0; i < host.size() - (bracketed ? 1 : 0); ++i) {
    const char c = host[i];
    const bool allowed = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || (bracketed ? c == ':' : c == '-');
    if (!allowed) return false;
  }
  for (const char c : port)
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  while (port.size() > 1 && port.front() == '0') port.erase(0, 1);
  // Makes "host:443" under https equal to plain "host"; without a scheme, as in "//host:443", the
  // port stays.
  if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) port.clear();
  out = Authority{host, port, portGiven};
  return true;
}

bool matches(const Authority& url, const std::string& listed, const std::string& scheme, bool portOptional) {
  Authority entry;
  if (!readAuthority(listed, scheme, entry) || entry.host != url.host) return false;
  // An entry without a port accepts every port. portGiven is tested rather than port, because
  // "host:80" under http has its port cleared and must still match the default port only.
  if (portOptional && !entry.portGiven) return true;
  return entry.port == url.port;
}

}  // namespace

bool UFSFinalAction::isAllowed(const std::string& action, const std::string& ownHost,
                               const std::vector<std::string>& reportServers) {
  const std::string read = browserReading(action);
  std::string scheme;
  std::string rest = read;
  // Only a colon ahead of any slash, question mark or hash ends a scheme, so "/a:b" is a path.
  const size_t end = read.find_first_of(":/?#");
  if (end != std::string::npos && read[end] == ':') {
    scheme = lowered(read.substr(0, end));
    if (scheme != "http" && scheme != "https") return false;
    rest = read.substr(end + 1);
    // "http:path" means a path to some browsers and a host to others.
    if (rest.compare(0, 2, "//") != 0) return false;
  } else if (rest.compare(0, 2, "//") != 0) {
    return true;  // a path, relative or absolute, on the server that served the page
  }
  const std::string authorityText = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  Authority authority;
  if (!readAuthority(authorityText, scheme, authority)) return false;
  if (!ownHost.empty() && matches(authority, ownHost, scheme, false)) return true;
  for (const std::string& server : reportServers)
    if (matches(authority, server, scheme, true)) return true;
  return false;
}
