#pragma once
// The central log: one binary record per log call appended to "TWRMessage.log", shared by every
// process that logs there; each append is one write under an exclusive lock on the whole file.
#include <string>

#include "EFLogger.h"

class EFCentralLog : public EFLogger {
 public:
  EFCentralLog();
  ~EFCentralLog() override;

  using EFLogger::write;
  bool write(const char* text, const char* extraText, const char* component, int16_t severity, const char* swid,
             const char* detail, const char* timestamp) override;
  bool write(const char* text, const char* component, int16_t severity, const char* swid, const char* detail,
             const char* timestamp) override;
  bool createLogDirectory() override;

  static std::string getLockName();
  // Shared by every central log of the process: the folder and file name set last, by any of them.
  static std::string getFullFileName();
  static std::string getMessagePrefix();

  std::string getDirectory() const { return directory_; }
  void setDirectory(const std::string& directory);
  std::string getFileName() const { return fileName_; }
  void setFileName(const std::string& fileName);
  bool getCreateDir() const { return createDir_; }
  void setCreateDir(bool createDir) { createDir_ = createDir; }

 protected:
  bool openLogFile();
  const char* translateSeverity(int16_t severity);

 private:
  std::string directory_;
  std::string fileName_;
  int fd_ = -1;
  bool createDir_ = false;
};
