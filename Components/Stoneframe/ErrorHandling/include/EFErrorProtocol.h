#pragma once
// The list of loggers that every log line is handed to, in insertion order.
#include <cstdint>
#include <list>

#include "TFMutex.h"

class EFLogger;

class EFErrorProtocol {
 public:
  static EFErrorProtocol* instance();
  // Deletes the singleton and with it the loggers it owns.
  static void destroyInstance();
  virtual ~EFErrorProtocol();

  bool insertLogger(EFLogger* logger);
  // Unlinks without deleting; nothing when not listed.
  void removeLogger(EFLogger* logger);
  bool isEmpty();

  // Puts the calling thread's work id in front of the text when the caller gives none; hands
  // the line to every logger. Always false.
  bool writeLog(const char* text, const char* component, int16_t severity, const char* swid, const char* detail,
                const char* timestamp);
  bool writeLog(const char* text, const char* extraText, const char* component, int16_t severity,
                const char* swid, const char* detail, const char* timestamp);

 protected:
  EFErrorProtocol() = default;

 private:
  TFMutex mutex_{false};
  std::list<EFLogger*> loggers_;
};
