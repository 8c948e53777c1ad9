/*
 * Records the text for the caller to fetch and returns the code: 13083 becomes 0x8004331B.
 */
#include "errors.h"

#include "platform/com/errorinfo.h"

namespace subclasser {

HRESULT raiseError(const IID& iid, int32_t number, const std::string& description) {
  platform::reportErrorInfo(iid, "fgwSubClasser.WindowProc", description);
  return static_cast<HRESULT>(0x80040000u + static_cast<uint32_t>(number));
}

}  // namespace subclasser
