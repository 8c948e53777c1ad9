/*
 * Checks that the collecting handler joins messages, remembers the highest severity and copies by
 * value, and that the null handler accepts what it is given.
 */
#include "CFCStringLogErrorHandler.h"

#include <gtest/gtest.h>

#include "CCONullErrorHandler.h"

TEST(CFCStringLogErrorHandler, FreshHandlerIsEmpty) {
  CFCStringLogErrorHandler h;
  EXPECT_EQ(h.getErrorMsg(), "");
  // Information is the starting point from which later messages can only raise the severity.
  EXPECT_EQ(h.getSeverity(), ICOErrorHandler::ecoInformation);
}

TEST(CFCStringLogErrorHandler, JoinsWithBlankLineAndKeepsHighestSeverity) {
  struct Case {
    std::vector<std::pair<const char*, ICOErrorHandler::Severity>> messages;
    std::string text;
    ICOErrorHandler::Severity severity;
  };
  // The separator depends on the text collected so far, not on the new message: an empty first
  // message leaves no trace before "B", while an empty second one still adds the blank line after
  // "A". The first and last cases end with a milder message, which must not lower the severity.
  const Case cases[] = {
      {{{"A", ICOErrorHandler::ecoWarning}, {"B", ICOErrorHandler::ecoInformation}}, "A\r\n\r\nB",
       ICOErrorHandler::ecoWarning},
      {{{"", ICOErrorHandler::ecoInformation}, {"B", ICOErrorHandler::ecoInformation}}, "B",
       ICOErrorHandler::ecoInformation},
      {{{"A", ICOErrorHandler::ecoError}, {"", ICOErrorHandler::ecoInformation}}, "A\r\n\r\n",
       ICOErrorHandler::ecoError},
      {{{"F", ICOErrorHandler::ecoFatal}, {"E", ICOErrorHandler::ecoError}}, "F\r\n\r\nE",
       ICOErrorHandler::ecoFatal},
  };
  for (const Case& c : cases) {
    CFCStringLogErrorHandler h;
    for (const auto& [message, severity] : c.messages) EXPECT_TRUE(h.notify(message, severity, nullptr));
    EXPECT_EQ(h.getErrorMsg(), c.text);
    EXPECT_EQ(h.getSeverity(), c.severity);
  }
}

TEST(CFCStringLogErrorHandler, CopiesAreIndependent) {
  CFCStringLogErrorHandler a;
  a.notify("one", ICOErrorHandler::ecoWarning, nullptr);
  CFCStringLogErrorHandler b(a);
  b.notify("two", ICOErrorHandler::ecoError, nullptr);
  EXPECT_EQ(a.getErrorMsg(), "one");
  // The copy starts with the text "one", so its own message comes after a separator, while the
  // source stays unchanged.
  EXPECT_EQ(b.getErrorMsg(), "one\r\n\r\ntwo");
  b = b;  // NOLINT: self-assignment keeps the state
  EXPECT_EQ(b.getSeverity(), ICOErrorHandler::ecoError);
  a = b;
  EXPECT_EQ(a.getErrorMsg(), b.getErrorMsg());
}

TEST(CCONullErrorHandler, AcceptsEverything) {
  CCONullErrorHandler h;
  EXPECT_TRUE(h.notify("x", ICOErrorHandler::ecoFatal, nullptr));
  EXPECT_TRUE(h.notify("", ICOErrorHandler::ecoInformation, nullptr));
}
