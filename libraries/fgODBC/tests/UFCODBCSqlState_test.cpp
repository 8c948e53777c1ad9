/*
 * Checks the mapping in both directions between five-character SQLSTATE texts and their positions
 * in a fixed list, numbered 0 to 90, with the general error S1000 standing in for texts that are
 * not listed.
 */
#include "UFCODBCSqlState.h"

#include <gtest/gtest.h>

namespace {

struct StateCase {
  const char* text;
  int32_t value;
};

TEST(UFCODBCSqlState, TextsMapToTheirPositionInTheList) {
  const StateCase cases[] = {
      {"01000", 0},  {"01S00", 4},  {"08001", 14}, {"08S01", 19}, {"37000", 34},
      {"IM002", 40}, {"S0002", 53}, {"S1000", 59}, {"S1C00", 89}, {"S1T00", 90},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UFCODBCSqlState::asODBCSqlState(c.text), c.value) << c.text;
    EXPECT_EQ(UFCODBCSqlState::asString(static_cast<ODBCSqlState>(c.value)), c.text) << c.value;
  }
}

TEST(UFCODBCSqlState, EveryValueRoundTrips) {
  for (int32_t value = 0; value <= 90; ++value) {
    const std::string text = UFCODBCSqlState::asString(static_cast<ODBCSqlState>(value));
    ASSERT_EQ(text.size(), 5u) << value;
    // A text listed twice would fail here, because looking it up can give only one of its two
    // positions.
    EXPECT_EQ(UFCODBCSqlState::asODBCSqlState(text.c_str()), value) << text;
  }
}

TEST(UFCODBCSqlState, UnknownTextsGiveGeneralError) {
  // The lookup is exact: wrong case, a missing or an extra character and states from outside the
  // list all end at S1000.
  for (const char* text : {"s1000", "42601", "", "S100", "S10000", "HY000"}) {
    EXPECT_EQ(UFCODBCSqlState::asODBCSqlState(text), eODBCS1000) << text;
  }
  EXPECT_EQ(UFCODBCSqlState::asODBCSqlState(nullptr), eODBCS1000);
}

TEST(UFCODBCSqlState, ValuesOutsideTheListGiveEmptyText) {
  // The nearest values beyond both ends of the list, 91 and -1, must not read outside it.
  EXPECT_EQ(UFCODBCSqlState::asString(static_cast<ODBCSqlState>(91)), "");
  EXPECT_EQ(UFCODBCSqlState::asString(static_cast<ODBCSqlState>(-1)), "");
}

}  // namespace
