/*
 * Translates between SQLSTATE texts and the ODBCSqlState enumeration through one table whose index
 * is the enumerator's value. Both directions accept unknown input: a bad enumerator gives an empty
 * string, an unknown text the general error S1000.
 */
#include "UFCODBCSqlState.h"

#include <cstring>
#include <iterator>

namespace {
// In the order of ODBCSqlState.
constexpr const char* kStateTexts[] = {
    "01000", "01002", "01004", "01006", "01S00", "01S01", "01S02", "01S03", "01S04", "01S05",
    "01S06", "07001", "07006", "07S01", "08001", "08002", "08003", "08004", "08007", "08S01",
    "21S01", "21S02", "22001", "22002", "22003", "22005", "22008", "22012", "22026", "23000",
    "24000", "25000", "28000", "34000", "37000", "3C000", "40001", "42000", "70100", "IM001",
    "IM002", "IM003", "IM004", "IM005", "IM006", "IM007", "IM008", "IM009", "IM010", "IM011",
    "IM012", "IM013", "S0001", "S0002", "S0011", "S0012", "S0021", "S0022", "S0023", "S1000",
    "S1001", "S1002", "S1003", "S1004", "S1008", "S1009", "S1010", "S1011", "S1012", "S1015",
    "S1090", "S1091", "S1092", "S1093", "S1095", "S1096", "S1097", "S1098", "S1099", "S1100",
    "S1101", "S1103", "S1105", "S1106", "S1107", "S1108", "S1109", "S1110", "S1111", "S1C00",
    "S1T00",
};
constexpr int32_t kStateCount = static_cast<int32_t>(std::size(kStateTexts));
// This compares only the number of entries; two texts in the wrong order would still compile and
// be mistranslated.
static_assert(kStateCount == eODBCS1T00 + 1, "one text per state");
}  // namespace

std::string UFCODBCSqlState::asString(ODBCSqlState state) {
  const int32_t index = static_cast<int32_t>(state);
  if (index < 0 || index >= kStateCount) return std::string();
  return kStateTexts[index];
}

// The match is exact and case-sensitive: "01004" is at index 2 and gives that enumerator, while
// "HY000" is not in the table and gives eODBCS1000, as null does.
ODBCSqlState UFCODBCSqlState::asODBCSqlState(const char* text) {
  if (text == nullptr) return eODBCS1000;
  for (int32_t index = 0; index < kStateCount; ++index) {
    if (std::strcmp(kStateTexts[index], text) == 0) return static_cast<ODBCSqlState>(index);
  }
  return eODBCS1000;
}
