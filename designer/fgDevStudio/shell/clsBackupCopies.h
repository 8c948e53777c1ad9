#pragma once
// The page-file copies in a backup folder, and what each source file was when it was copied, so
// that a later refresh copies only the files that changed since. A file counts as unchanged only
// when neither it nor its copy changed in any way the file system records (identity, size,
// modification and change times); a file changed within the last second before its copy is
// copied again next time, since a write in the same clock tick leaves the times as they were.
#include <map>
#include <string>
#include <system_error>

#include "platform/filestamp.h"

class clsBackupCopies {
 public:
  // True when target is a copy this object made of source and both are as they were then.
  bool Unchanged(const std::string& source, const std::string& target) const;
  // Copies source over target and remembers both; a failure is in failed and nothing is kept.
  void Copy(const std::string& source, const std::string& target, std::error_code& failed);
  // The backup folder is gone: nothing is a known copy any more.
  void Forget() { copies_.clear(); }

 private:
  using Stamp = platform::FileStamp;
  struct Copied {
    std::string source;
    Stamp sourceStamp, targetStamp;
  };
  static bool StampOf(const std::string& path, Stamp& stamp);

  std::map<std::string, Copied> copies_;  // by target
};
