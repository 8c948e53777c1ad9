#pragma once
// The current time as the framework's time value.
#include "SFTimeValue.h"

class SFTime {
 public:
  // Re-reads the zone from the environment first.
  static SFTimeValue getCurrentTime();
};
