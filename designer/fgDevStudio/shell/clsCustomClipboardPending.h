#pragma once
// Stands where the designer's clipboard object clsCustomClipboard will be made and asked for its
// format: until that class is wired in, both raise, so gClipboard shows its failure and ends the
// program instead of handing out an object that does nothing. Wiring replaces the two bodies.
#include <cstdint>
#include <string>

class clsCustomClipboard;

namespace clsCustomClipboardPending {

// Raises RaisedError: the clipboard object is not built yet.
clsCustomClipboard& Make();
// clsCustomClipboard::AddFormat; raises likewise.
uint16_t AddFormat(clsCustomClipboard& clipboard, const std::string& name);

}  // namespace clsCustomClipboardPending
