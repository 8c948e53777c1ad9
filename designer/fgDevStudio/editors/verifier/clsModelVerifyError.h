#pragma once
// One finding of the application verifier.
#include <cstdint>
#include <string>

class clsModelVerifyError {
 public:
  static constexpr int32_t kWarning = 1;
  static constexpr int32_t kError = 2;

  // The message, already formatted.
  std::string ErrorText;
  // A page name, a dynamo name, a script block's condition text, or "Application", "Error page"
  // or "Exit page".
  std::string Context;
  // The message's string id, also its help topic.
  int16_t HelpID = 0;
  int32_t Severity = 0;

  // The same texts (letter case counts), severity and help id.
  bool SameAs(const clsModelVerifyError& other) const;
};
