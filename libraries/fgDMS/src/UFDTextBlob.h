#pragma once

#include <cstdint>
#include <string>

#include "ICOErrorHandler.h"

// Reads the text of a text-blob column: its first 4096 bytes.
class UFDTextBlob {
 public:
  // failed tells whether a call of the database layer failed. A blob that cannot be reached at
  // all (no environment) gives an empty text, never something left over from before.
  static std::string read(uint32_t blob, ICOErrorHandler& handler, bool& failed);
};
