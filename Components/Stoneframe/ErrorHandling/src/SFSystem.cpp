#include "SFSystem.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>

#include "SFTimeValue.h"

namespace sfsys {

std::string computerName() {
  struct utsname names {};
  if (uname(&names) != 0 || names.nodename[0] == '\0') return "localhost";
  return std::string(names.nodename).substr(0, 15);
}

uint32_t processId() { return static_cast<uint32_t>(getpid()); }

uint32_t currentThreadId() { return static_cast<uint32_t>(gettid()); }

std::string localTimeText(bool compact) {
  const SFTimeValue::Fields t = SFTimeValue::now().local();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer,
                compact ? "%04d%02d%02d%02d%02d%02d%03d" : "%04d/%02d/%02d %02d:%02d:%02d.%03d", t.year,
                t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
  return buffer;
}

}  // namespace sfsys
