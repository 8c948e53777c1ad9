#pragma once

#include <string>
#include <vector>

// Reads method-call text such as  Name ( "quoted", word , 12 )  and converts single parameters.
// Quoted parameters keep their quotes so that callers can tell them from bare words.
class UCOParse {
 public:
  // Parses one call at the start of text. On success position points just behind the closing
  // parenthesis; on failure name and params hold what was read, and position is null when the
  // text ended, else just behind the last token read.
  static bool parseMethodCall(const std::string& text, std::string& name,
                              std::vector<std::string>& params, const char*& position);

  // The text between the quotes of a quoted parameter; false (out unchanged) for anything else.
  static bool getStringParam(std::string& out, const std::string& param);
  // As getStringParam for a quoted parameter, else the parameter as it stands. Always true.
  static bool getUnparsedStringParam(std::string& out, const std::string& param);
  // Decimal conversion, clamped to 32 bits; out is set unless param is empty, and the result
  // says whether every character was used.
  static bool getIntegerParam(int& out, const std::string& param);
  static bool getFloatParam(double& out, const std::string& param);
  // A quoted "true" or "false" in any letter case.
  static bool getBoolParam(bool& out, const std::string& param);
};
