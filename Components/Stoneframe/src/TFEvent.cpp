/*
 * Wraps one kessvc event handle for its whole life: the constructor creates it, the destructor
 * destroys it, and the calls between work on it. A nonzero library result is raised through
 * efRaise, with two exceptions: the destructor only reports it, and timedWait() returns false for
 * a timeout.
 */
#include "TFEvent.h"

#include "EFRaise.h"
#include "platform/kessvc.h"

namespace ks = platform::kessvc;

TFEvent::TFEvent(bool manualReset, bool initiallySignalled) {
  if (ks::kesEventCreate(&handle_, manualReset ? 1 : 0, initiallySignalled ? 1 : 0, 0) != 0) {
    efRaise("TFEvent::TFEvent", 0, "TFEvent", 45);
  }
}

TFEvent::~TFEvent() {
  if (ks::kesEventDestroy(handle_) != 0) efReport("TFEvent::~TFEvent", 0, "TFEvent", 61);
}

bool TFEvent::wait() {
  if (ks::kesEventWait(handle_) != 0) efRaise("TFEvent::wait", 0, "TFEvent", 84);
  return true;
}

bool TFEvent::timedWait(unsigned long ms) {
  // Zero means no limit here, not a poll: timedWait(0) blocks like wait(), and
  // TFThread::lightSleep(0) inherits that.
  if (ms == 0) return wait();
  const uint32_t limit = ms > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
  const int32_t result = ks::kesEventTimedWait(handle_, limit);
  if (result == ks::kesTimedOut) return false;
  if (result != 0) efRaise("TFEvent::timedWait", 0, "TFEvent", 154);
  return true;
}

void TFEvent::signal() {
  if (ks::kesEventSignal(handle_) != 0) efRaise("TFEvent::signal", 0, "TFEvent", 100);
}

void TFEvent::pulse() {
  if (ks::kesEventPulse(handle_) != 0) efRaise("TFEvent::pulse", 0, "TFEvent", 115);
}

void TFEvent::reset() {
  if (ks::kesEventReset(handle_) != 0) efRaise("TFEvent::reset", 0, "TFEvent", 130);
}
