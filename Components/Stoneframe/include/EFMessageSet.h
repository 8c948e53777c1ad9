#pragma once
// One message set per message file in the executable's folder, found by the file's name, with a
// cache of the texts fetched without arguments; and the text of the last system error.
#include <cstdint>
#include <map>
#include <string>

#include "EFSeverity.h"

class EFMessageSet {
 public:
  virtual ~EFMessageSet();

  static EFMessageSet* getInstance(const std::string& name);
  static std::string getMsg(const std::string& name, unsigned long id, const char* text1, const char* text2);
  static std::string getCachedMsg(const std::string& name, unsigned long id);
  static EFSeverity severity(long value);
  static void destroyInstances();
  // The calling thread's last system error as text, with the system's line end; "" for a code
  // the system has no text for.
  static std::string systemError();

  // text1 must not be null.
  std::string getMsg(unsigned long id, const char* text1, const char* text2);
  std::string getCachedMsg(unsigned long id);
  // Tag/value pairs ended by 106: 101, 102 and 107 take an int, 103 a double, 105 a text.
  std::string getMessage(unsigned long id, ...);
  unsigned long getStatus();

 protected:
  EFMessageSet();
  explicit EFMessageSet(const std::string& name);
  // The executable's folder followed by name.
  static void genMsgFileName(const char* name, std::string* path);
  void init(const std::string& name);
  void reset();

 private:
  std::string fileName_;
  int32_t messageSet_ = 0;
  std::map<unsigned long, std::string> cache_;
};
