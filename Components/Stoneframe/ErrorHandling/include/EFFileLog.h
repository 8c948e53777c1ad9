#pragma once
// Appends text lines to a size-capped file: when a line would take the file past its maximum
// size, the file is first cut back to its last minimum-size bytes. Writers in several processes
// take turns on an exclusive lock on the whole file, held over the cut and the append.
#include <cstdint>
#include <string>

#include "EFLogger.h"

class EFFileLog : public EFLogger {
 public:
  // The sizes are given in kilobytes.
  EFFileLog(const char* directory, const char* fileName, long maxSizeKilobytes, long minSizeKilobytes, bool owned);
  ~EFFileLog() override;

  using EFLogger::write;
  bool write(const char* text, const char* extraText, const char* component, int16_t severity, const char* swid,
             const char* detail, const char* timestamp) override;
  bool write(const char* text, const char* component, int16_t severity, const char* swid, const char* detail,
             const char* timestamp) override;
  bool createLogDirectory() override;

  std::string getDirectory() const { return directory_; }
  void setDirectory(const std::string& directory) { directory_ = directory; }
  std::string getFileName() const { return fileName_; }
  void setFileName(const std::string& fileName) { fileName_ = fileName; }
  // Sizes in bytes.
  int32_t getMaxSize() const { return maxSize_; }
  void setMaxSize(int32_t bytes) { maxSize_ = bytes; }
  int32_t getMinSize() const { return minSize_; }
  void setMinSize(int32_t bytes) { minSize_ = bytes; }

 protected:
  bool openLogFile();
  // 1 when the file was cut back, 0 on failure.
  int truncateLogFile();
  const char* translateSeverity(int16_t severity);

 private:
  std::string directory_;
  std::string fileName_;
  int32_t maxSize_ = 0;
  int32_t minSize_ = 0;
  int fd_ = -1;
  bool createDir_ = false;
};
