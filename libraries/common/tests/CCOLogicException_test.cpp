/*
 * Checks that an exception keeps the thrower's name and line, together with the text of the last
 * platform error at its construction. The tests therefore set the last error first, construct, and
 * compare what() with that error's text plus CR LF.
 */
#include "CCOLogicException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/syserr.h"

namespace {

TEST(CCOLogicException, KeepsWhereItWasThrown) {
  // The exception keeps this pointer, so the name must outlive it; static storage ensures that.
  static const char kModule[] = "CCOSomething";
  const CCOLogicException e(kModule, 42);
  EXPECT_EQ(e.getFileName(), kModule);  // the thrower's pointer, not a copy
  EXPECT_EQ(e.getLineNumber(), 42);
}

TEST(CCOLogicException, TextOfCodeZeroIsSuccess) {
  platform::setLastError(0);
  const CCOLogicException e("CCOSomething", 1);
  EXPECT_EQ(std::string(e.what()), platform::errorText(0) + "\r\n");
}

TEST(CCOLogicException, TextIsTheLastErrorOfTheMoment) {
  platform::setLastError(ENOENT);
  const CCOLogicException e("CCOSomething", 1);
  // Changed before what() is called, so the text must have been fixed at construction.
  platform::setLastError(0);
  EXPECT_EQ(std::string(e.what()), platform::errorText(ENOENT) + "\r\n");
}

TEST(CCOLogicException, CopiesAreIndependent) {
  platform::setLastError(EACCES);
  const std::string expected = platform::errorText(EACCES) + "\r\n";
  auto original = std::make_unique<CCOLogicException>("CCOFirst", 7);
  CCOLogicException copy(*original);
  original.reset();
  EXPECT_EQ(copy.what(), expected);
  EXPECT_STREQ(copy.getFileName(), "CCOFirst");
  EXPECT_EQ(copy.getLineNumber(), 7);

  // Gives the second exception another text, so that a later match can come only from the
  // assignment.
  platform::setLastError(0);
  auto assigned = std::make_unique<CCOLogicException>("CCOSecond", 9);
  *assigned = copy;
  EXPECT_EQ(assigned->what(), expected);
  EXPECT_STREQ(assigned->getFileName(), "CCOFirst");
  EXPECT_EQ(assigned->getLineNumber(), 7);
  {
    // The source ends with this block while the assigned exception lives on.
    CCOLogicException source(copy);
    *assigned = source;
  }
  EXPECT_EQ(assigned->what(), expected);
  *assigned = *assigned;
  EXPECT_EQ(assigned->what(), expected);
  assigned.reset();
  EXPECT_EQ(copy.what(), expected);
}

TEST(CCOLogicException, CaughtByReferenceAfterThrowByValue) {
  try {
    throw CCOLogicException("CCOThrower", 13);
  } catch (const CCOLogicException& e) {
    EXPECT_STREQ(e.getFileName(), "CCOThrower");
    EXPECT_EQ(e.getLineNumber(), 13);
    return;
  }
  FAIL();
}

}  // namespace
