#pragma once
// The logger settings of the registry (the framework's key, "LOGGERS", one sub key per logger)
// and the one call that installs the default loggers.
#include <memory>
#include <string>

class RegistryManager;

class SFLoggingInfo {
 public:
  explicit SFLoggingInfo(bool useRendition);
  SFLoggingInfo(const SFLoggingInfo&) = delete;
  SFLoggingInfo& operator=(const SFLoggingInfo&) = delete;
  ~SFLoggingInfo();

  bool fileLoggerEnabled();
  bool eventLoggerEnabled();
  bool mailLoggerEnabled();
  bool debugLoggerEnabled();
  int fileLoggerSeverityFilter();
  int eventLoggerSeverityFilter();
  int mailLoggerSeverityFilter();
  int debugLoggerSeverityFilter();
  std::string fileLoggerDirectory();
  std::string fileLoggerFilename();
  long fileLoggerMinSize();
  long fileLoggerMaxSize();
  std::string mailLoggerMailToList();

  // Always a central log, then the event, file and mail loggers the settings turn on.
  void defaultSetup(const char* application, int centralSeverityFilter);
  // Forgets the central log and destroys the default protocol with the loggers it owns.
  static void cleanup();
  static void setCentralSeverityFilter(int filter);

 private:
  bool enabled(const char* logger);
  uint32_t number(const char* logger, const char* value);
  std::string text(const char* logger, const char* value);

  std::unique_ptr<RegistryManager> registry_;
  std::string loggersKey_;
};
