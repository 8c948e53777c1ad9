/*
 * Decides whether a backup copy can be kept by comparing file stamps of source and target with
 * those remembered at the last copy. Any doubt means copying again.
 */
#include "shell/clsBackupCopies.h"

#include <sys/stat.h>

#include "shell/modFileSystem.h"

namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;

}  // namespace

bool clsBackupCopies::StampOf(const std::string& path, Stamp& stamp) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  stamp = Stamp::of(status);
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
  // Dropped first, so a failed copy leaves no old record to vouch for the target.
  copies_.erase(target);
  Copied copied{source, {}, {}};
  // Taken before the copy: a write while copying shows as a change next time.
  const bool stamped = StampOf(source, copied.sourceStamp);
  const int64_t before = platform::wallClockNanoseconds();
  modFileSystem::CopyFileContents(source, target, failed);
  if (failed || !stamped || !StampOf(target, copied.targetStamp)) return;
  // With a copy begun at 10.4 s and a source last changed at 9.9 s, the gap of 0.5 s is too short
  // and no record is kept.
  if (before - copied.sourceStamp.newest() < kNanosPerSecond) return;
  copies_.emplace(target, std::move(copied));
}
