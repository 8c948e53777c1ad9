#pragma once
// Designer-level helpers of the shell and the editors.
#include <cstdint>

namespace modAppUtility {

// A message box over the active form with string id as its text and the program's title
// (string 1); buttons is the message-box style (button set, icon, default button). The button
// pressed (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No). Throws when the table has
// no such string.
int32_t ResMsgBox(int32_t id, uint32_t buttons);

}  // namespace modAppUtility
