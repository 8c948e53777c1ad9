#pragma once

#include <ctime>
#include <string>

#include "CFDDmsConnection.h"

// One kept connection of the DMS pool, with the values of the acquire that made it.
struct CFDPoolEntry {
  std::string database;
  std::string userId;
  std::string password;
  CFDDmsConnection connection;
  bool busy = false;
  // Acquires of the lending thread not yet released: that thread may acquire again.
  int loans = 0;
  std::time_t lastRelease = 0;
};
