#pragma once
// What the framework asks of the system about itself: computer, process, thread and local time.
#include <cstdint>
#include <string>

namespace sfsys {

// The computer name as the system gives it into 16 characters: at most 15; "localhost" when the
// system gives none.
std::string computerName();
uint32_t processId();
// The system's id of the calling thread (gettid).
uint32_t currentThreadId();
// Local time now: "%04d/%02d/%02d %02d:%02d:%02d.%03d", or compact "%04d%02d%02d%02d%02d%02d%03d".
std::string localTimeText(bool compact);

}  // namespace sfsys
