#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "CCOMutex.h"
#include "platform/strings.h"

// One string table of the programs folder, loaded on first use. Loading is serialised; reading
// a loaded table needs no lock, since it never changes.
class CFCStringLibrary {
 public:
  explicit CFCStringLibrary(const char* fileName) : fileName_(fileName) {}
  ~CFCStringLibrary();
  CFCStringLibrary(const CFCStringLibrary&) = delete;
  CFCStringLibrary& operator=(const CFCStringLibrary&) = delete;

  // The text of id; null when the table cannot be loaded or holds no non-empty text for id.
  const std::string* find(uint32_t id);

 private:
  const platform::StringTable* loaded();

  const char* fileName_;
  std::atomic<const platform::StringTable*> table_{nullptr};
  CCOMutex lock_;
};
