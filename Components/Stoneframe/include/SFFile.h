#pragma once
// The framework's file object over a system file descriptor, with operations on whole files.
#include <cstdint>
#include <string>

#include "TFMutex.h"

class SFFile {
 public:
  // Creation dispositions: 1 a new file (fails if it exists), 2 always anew, 3 an existing file,
  // 4 existing or new, 5 truncate an existing file.
  enum CreateMode { createNew = 1, createAlways = 2, openExisting = 3, openAlways = 4, truncateExisting = 5 };
  enum seekorigin { seekBegin = 0, seekCurrent = 1, seekEnd = 2 };
  // Only 2 (write) and 6 (read and write) are told apart; any other value asks for existence.
  enum AccessMode { accessExists = 0, accessWrite = 2, accessRead = 4, accessReadWrite = 6 };

  SFFile();
  // Opens for reading and writing; raises when that fails.
  SFFile(const char* name, CreateMode mode, bool flag);
  SFFile(const SFFile&) = delete;
  SFFile& operator=(const SFFile&) = delete;
  // Closes the file; a failure is reported through the error handler.
  ~SFFile();

  bool open(const char* name, CreateMode mode, bool readOnly, bool flag);
  bool close();
  bool read(void* buffer, uint32_t size, uint32_t* done);
  bool write(const void* data, uint32_t size);
  bool write(const char* data, uint32_t size);
  // The new position, -1 on failure.
  int32_t seek(int32_t distance, seekorigin origin);
  // Copies the rest of other, from its position, to this file's position.
  bool append(SFFile& other);
  uint32_t getLength();
  // The caller's own lock around a sequence of calls.
  void lock();
  void unlock();
  // The descriptor, -1 when no file is open.
  int getHandle() const { return handle; }
  const std::string& getName() const { return name; }

  static bool deleteFile(const char* name, bool flag = false);
  static bool access(const char* name, AccessMode mode, bool flag = false);
  static bool mkdir(const char* path, bool flag = false);
  static bool renameFile(const char* from, const char* to);
  static bool copy(const char* from, const char* to, bool failIfExists, bool flag = false);
  static bool truncate(const char* path);
  // 0 for a null name or a missing entry, 1 for a folder, 2 for anything else.
  static int32_t getFileAttribute(const char* name, bool flag = false);

 protected:
  // Rewrites a long-path or network prefix: "\\?\" or "//?/" is dropped, and "UNC\" or "UNC/"
  // becomes the "UNC_ROOT" value of the framework's "SF" key followed by "/".
  static std::string& normalizePath(std::string& path, bool useRendition);

 private:
  int handle = -1;
  TFMutex mutex{true};
  std::string name;
};
