#include "shell/clsBackupCopies.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "shell/modFileSystem.h"

namespace {

constexpr long long kNanosPerSecond = 1000000000LL;

long long Nanos(const timespec& time) { return static_cast<long long>(time.tv_sec) * kNanosPerSecond + time.tv_nsec; }

long long Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanos(now);
}

}  // namespace

bool clsBackupCopies::StampOf(const std::string& path, Stamp& stamp) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.size = static_cast<unsigned long long>(status.st_size);
  stamp.modified = Nanos(status.st_mtim);
  stamp.changed = Nanos(status.st_ctim);
  return true;
}

bool clsBackupCopies::Unchanged(const std::string& source, const std::string& target) const {
  const auto known = copies_.find(target);
  if (known == copies_.end() || known->second.source != source) return false;
  Stamp now;
  if (!StampOf(source, now) || !(now == known->second.sourceStamp)) return false;
  return StampOf(target, now) && now == known->second.targetStamp;
}

void clsBackupCopies::Copy(const std::string& source, const std::string& target, std::error_code& failed) {
  copies_.erase(target);
  Copied copied{source, {}, {}};
  // Taken before the copy: a write while copying shows as a change next time.
  const bool stamped = StampOf(source, copied.sourceStamp);
  const long long before = Now();
  modFileSystem::CopyFileContents(source, target, failed);
  if (failed || !stamped || !StampOf(target, copied.targetStamp)) return;
  const long long newest = std::max(copied.sourceStamp.modified, copied.sourceStamp.changed);
  if (before - newest < kNanosPerSecond) return;
  copies_.emplace(target, std::move(copied));
}
