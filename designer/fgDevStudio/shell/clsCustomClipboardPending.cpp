#include "shell/clsCustomClipboardPending.h"

#include "shell/RaisedError.h"

namespace clsCustomClipboardPending {

clsCustomClipboard& Make() {
  throw RaisedError(0x80040000, "modGlobal", "clsCustomClipboard is not wired into the designer yet.");
}

uint16_t AddFormat(clsCustomClipboard&, const std::string&) {
  throw RaisedError(0x80040000, "modGlobal", "clsCustomClipboard is not wired into the designer yet.");
}

}  // namespace clsCustomClipboardPending
