#pragma once
// The process's temporary files: a private folder below the base temporary folder, uniquely named
// files in it, the list of the files made, and their removal on request.
#include <cstdint>
#include <string>
#include <vector>

class TFileManager {
 public:
  // Made on first use and never deleted. Not for use from several threads at once.
  static TFileManager* instance();
  ~TFileManager();

  // A new empty file prefix.TMP (or prefix<n>.TMP) in the process's folder, registered; with a
  // null prefix a unique file in the base folder. Empty when no name is free.
  std::string createFile(const char* prefix);
  // A new unique empty file in the process's folder, not registered.
  std::string getTempFileName();
  bool registerFile(const char* name);
  bool unregisterFile(const char* name);
  // Raises when the file cannot be deleted.
  bool deleteFile(const char* name);
  // Deletes every registered file, then the process's folder.
  void cleanUp();

  const std::string& getBaseDir() const { return baseDir; }

 protected:
  TFileManager();
  // The process's own folder, made when it is missing; without a trailing separator.
  std::string createTempDir();

 private:
  std::vector<std::string> files;
  int32_t counter = 6666;
  std::string tempDir;
  std::string baseDir;
};
