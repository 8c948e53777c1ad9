#pragma once
// Message objects registered under a name of the caller's choosing. Each knows one message file
// per language; on first use it opens the file of the user's language, falling back to English.
// Use: aquire, addMessageFile per language, then instance wherever a message is needed, and
// release once per aquire.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "EFSeverity.h"
#include "TFMutex.h"

class EFMessage {
 public:
  static EFMessage* aquire(const char* name);
  static void release(const char* name);
  // The registered object with its message set open; null when the name is not registered.
  static EFMessage* instance(const char* name);

  void addMessageFile(const char* language, const char* file);
  // Tag/value pairs ended by 106: 101, 102 and 107 take an int, 103 a double, 105 a text.
  std::string getMessage(unsigned long id, ...);
  unsigned long getStatus();
  static EFSeverity severity(long value);
  static std::string systemError();

 protected:
  EFMessage();
  explicit EFMessage(const std::string& file);
  ~EFMessage();
  void init(const std::string& file);
  void reset();
  void lock();
  void unlock();

 private:
  std::string languageFile(const std::string& language);
  void open();

  TFMutex mutex_{false};
  std::string fileName_;
  std::map<std::string, std::string> languageFiles_;
  TFMutex languageFilesMutex_{false};
  uint32_t refCount_ = 0;
  std::string defaultLanguage_ = "English";
  bool filesAdded_ = false;
  std::atomic<bool> opened_{false};  // also read under the registry's lock only
  int32_t messageSet_ = 0;
};
