#pragma once
// The process-wide list of live exceptions, oldest first, guarded by one re-entrant mutex that
// every operation holds for its whole run.
#include <cstdint>
#include <list>
#include <string>

class ExGeneric;

class ExManager {
 public:
  static ExManager* instance();
  // Deletes every listed exception and forgets the singleton.
  static void destroyInstance();

  void addException(ExGeneric* e);
  // threadId -1 asks for any thread.
  bool existsException(int32_t threadId);
  ExGeneric* getLastException(int32_t threadId);
  // Unlinks and deletes a listed, registered exception; nothing for one not listed.
  void removeException(ExGeneric* e);
  // Unlinks without deleting: the caller owns the exception now.
  void unRegisterException(ExGeneric* e);
  void transferExceptions(ExGeneric* target, ExGeneric* source);

  // Writes the report text to the default loggers with severity Error, then removes it when asked.
  void reportException(ExGeneric* e, bool remove);
  // Reports every listed exception (appending their texts to out when given), then, with clear,
  // deletes them all.
  void reportExceptions(bool clear, std::string* out);
  void reportExceptions();

 protected:
  ExManager() = default;
  ~ExManager();

 private:
  std::list<ExGeneric*> exceptions_;
};
