#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

// Static helpers over 8-bit strings. White space is the six ASCII characters 0x20 and 0x09-0x0D,
// case rules touch only ASCII letters, whatever the process locale says.
class UCOStringUtils {
 public:
  // Every occurrence of ch removed.
  static std::string strip(const std::string& text, char ch);
  // Runs of ch removed at the ends named by where: bit 1 the leading run, bit 2 the trailing one.
  static std::string strip(const std::string& text, char ch, unsigned where);
  // Every white-space character removed, inner ones too.
  static std::string stripWhiteSpace(const std::string& text);
  // White space removed at the ends named by where.
  static std::string stripWhiteSpace(const std::string& text, unsigned where);

  // Both compare up to the first NUL of each text.
  static bool cmpNoCase(const std::string& a, const std::string& b);
  static bool nCmpNoCase(const std::string& a, const std::string& b, unsigned count);

  static void toLower(std::string& text);
  static void toUpper(std::string& text);
  // text must not be null.
  static std::string toLower(const char* text);
  static std::string toUpper(const char* text);

  // Left to right, without overlap, never rescanning inserted text. True when anything changed.
  static bool replaceAll(std::string& text, const std::string& what, const std::string& with);

  // printf into out. Returns the count of characters formatted (out stops at a formatted NUL),
  // or -1 when formatting fails, leaving out as it was.
  static int vsprintf(std::string& out, const char* format, va_list args);
  static int sprintf(std::string& out, const char* format, ...)
      __attribute__((format(printf, 2, 3)));

  static std::string asString(int32_t value);
  static std::string asString(uint32_t value);

  // Replaces the first "%0" by values[0], then the first "%1" by values[1], and so on.
  static void substituteStrings(std::string& text, const std::vector<std::string>& values);
  static void substituteStrings(std::string& text, const char* value0);
  static void substituteStrings(std::string& text, const char* value0, const char* value1);

  // Escapes & < > and the double quote for a value inside a form field's attribute.
  static std::string formValueEncode(const std::string& text);
  // Escapes markup and keeps tabs, line breaks and runs of blanks visible on a page.
  static std::string asHTML(const std::string& text);
};
