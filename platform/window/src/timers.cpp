// Timers of the calling thread.
#include "window_state.h"

#include <algorithm>

namespace platform {

using namespace windowing;

uint32_t setTimer(uint32_t milliseconds, TimerProcedure procedure) {
  ThreadMessages* messages = threadMessages();
  if (messages == nullptr || procedure == nullptr) return 0;
  // Clamped to 1..0x7FFFFFFF: 0 becomes 1 ms, since a zero Qt timer fires on each pass of the
  // event loop, and a larger value would turn negative in the cast.
  const int id = messages->startTimer(static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(milliseconds, 1), 0x7FFFFFFF)),
                                      Qt::PreciseTimer);
  if (id <= 0) return 0;
  messages->timers[id] = procedure;
  return static_cast<uint32_t>(id);
}

bool killTimer(uint32_t id) {
  ThreadMessages* messages = threadMessages();
  if (messages == nullptr) return false;
  // An id that is not in this thread's map is refused, so a Qt timer started by other means keeps
  // running.
  auto found = messages->timers.find(static_cast<int>(id));
  if (found == messages->timers.end()) return false;
  messages->timers.erase(found);
  messages->killTimer(static_cast<int>(id));
  return true;
}

}  // namespace platform
