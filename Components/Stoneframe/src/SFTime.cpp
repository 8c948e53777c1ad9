/*
 * Refreshes the time zone data, then returns the present instant.
 */
#include "SFTime.h"

#include <ctime>

SFTimeValue SFTime::getCurrentTime() {
  tzset();
  return SFTimeValue::now();
}
