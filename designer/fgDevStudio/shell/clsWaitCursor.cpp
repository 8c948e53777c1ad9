/*
 * Reads the screen's pointer number when made and writes it back in Restore, which the destructor
 * also calls.
 */
#include "shell/clsWaitCursor.h"

#include "platform/cursor.h"

clsWaitCursor::clsWaitCursor() : saved_(platform::screenMousePointer()) {}

clsWaitCursor::~clsWaitCursor() { Restore(); }

void clsWaitCursor::SetCursor(int32_t nPointer) { platform::setScreenMousePointer(nPointer); }

void clsWaitCursor::Restore() {
  if (platform::screenMousePointer() != saved_) platform::setScreenMousePointer(saved_);
}
