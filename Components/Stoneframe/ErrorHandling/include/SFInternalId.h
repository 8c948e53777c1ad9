#pragma once
// Work ids (SWIDs): the local time as seventeen digits followed by the computer name, kept per key
// (the framework looks them up by the calling thread's id).
#include <cstdint>
#include <map>
#include <string>

class SFInternalId {
 public:
  static SFInternalId* getInstance();
  static void destroyInstance();

  // A new SWID; stored under key when key is not 0 and has none yet.
  std::string generateSWID(uint32_t key);
  void removeSWID(uint32_t key);
  void swapSWID(uint32_t key, const std::string& swid);
  std::string getCachedSWID(uint32_t key);
  // Keeps an existing entry.
  void setCachedSWID(uint32_t key, const std::string& swid);

 private:
  SFInternalId();
  std::string machine_;
  std::map<uint32_t, std::string> swids_;
};
