#pragma once

#include <cstdint>
#include <string>

class IWBHttpContext;

// The texts of the numbered messages, read from the two string tables in the programs folder
// ("fgwAppStrings.txt", "fgwUserStrings.txt"). Each table is loaded on first use, once per
// process; a table that cannot be loaded is tried again on the next call.
class UFCStringRes {
 public:
  // The text of id, or "UFCStringRes::getAppString - Failed to load string resource [<id>]."
  // when the table cannot be loaded or has no non-empty text for id.
  static std::string getAppString(uint32_t id);
  // The same for the user strings. The request's context is accepted and not used.
  static std::string getUserString(const IWBHttpContext& context, uint32_t id);
};
