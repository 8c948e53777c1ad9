#pragma once
// Designer-level helpers of the shell and the editors.
#include <cstdint>
#include <string>

namespace modAppUtility {

// A message box over the active form with string id as its text and the program's title
// (string 1); buttons is the message-box style (button set, icon, default button). The button
// pressed (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No). Throws when the table has
// no such string.
int32_t ResMsgBox(int32_t id, uint32_t buttons);

// Condition operators as text: 2 "<>", 3 ">", 4 ">=", 5 "<", 6 "<=", any other code "=";
// 2 "OR", any other code "AND".
std::string RelationalOpText(int32_t op);
std::string LogicalOpText(int32_t op);

// Data source names: "DMS:" (string 4004) in front names a DMS logical database. The prefix
// counts only as the first four characters in its own letter case.
bool IsDMSDataSource(const std::string& name);
std::string StripDMSPrefix(const std::string& name);
std::string AddDMSPrefix(const std::string& name);

// The text before the first CR LF; all of it when there is none.
std::string FirstLine(const std::string& text);

}  // namespace modAppUtility
