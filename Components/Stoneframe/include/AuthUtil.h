#pragma once
// Finds a named cookie in the cookie header that a web server hands to a CGI program.
#include <string>

class AuthUtil {
 public:
  AuthUtil() = default;
  ~AuthUtil() = default;

  // Upper-cases name in place. With a name: what follows "name=" in the header (the cookies
  // after it included), for the cookie of exactly that name, letter case ignored; "" when there
  // is none. Without a name: the whole header.
  static std::string getCookie(std::string& name);
};
