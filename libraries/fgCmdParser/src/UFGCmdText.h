#pragma once

#include <string>

class IFGCmdParser;

// Small text conversions of the script language.
class UFGCmdText {
 public:
  // Like the C library's atoi (leading white space, a sign, the digits up to the first other
  // character, 0 without digits), but a value beyond 32 bits is clamped instead of undefined.
  static int toInt(const char* text);

  // A string argument without its enclosing double quotes, leading blanks removed first. An
  // argument that is not quoted reports code 266 with it and comes back as it stands; the result
  // says whether it was quoted.
  static bool unquote(const std::string& argument, std::string& out, IFGCmdParser& reporter);
};
