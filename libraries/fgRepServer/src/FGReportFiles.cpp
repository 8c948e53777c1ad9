/*
 * Names, checks and cleans up published report files, tests whether a requested path lies in a
 * permitted folder, and appends to a log. A run takes a random name, isPublished tells whether the
 * file arrived, and removeUnpublished clears the leftovers of a failure; old reports go by age.
 * Most file system errors become a false result or a skipped entry.
 */
#include "FGReportFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "CCOLogicException.h"
#include "UCOStringUtils.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kRandomBytes = 16;

bool randomBytes(unsigned char* bytes, size_t count) {
  const int file = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(file, bytes + done, count - done);
    // One read may return fewer bytes than asked, hence the loop; an error or end of file leaves
    // done short and gives false.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  ::close(file);
  return done == count;
}

bool isReportFileName(const std::string& name) {
  // 12 is the 8 letters of "fgReport" plus the 4 of ".pdf", so the two cannot overlap and substr
  // stays in range.
  return name.size() >= 12 && UCOStringUtils::nCmpNoCase(name, "fgReport", 8) &&
         UCOStringUtils::cmpNoCase(name.substr(name.size() - 4), ".pdf");
}

// Compares whole path elements, so "/data/rep" does not contain "/data/reports/a". A path equal to
// the folder has no element left over and gives false.
bool isBelow(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f) {
    // A trailing separator gives an empty last element.
    if (f->empty()) continue;
    if (p == path.end() || *p != *f) return false;
    ++p;
  }
  return p != path.end();
}

}  // namespace

std::string nextReportFileName(const std::string& /*folder*/) {
  unsigned char bytes[kRandomBytes];
  if (!randomBytes(bytes, sizeof bytes)) throw CCOLogicException("FGReportFiles", __LINE__);
  static const char digits[] = "0123456789abcdef";
  std::string name = "fgReport";
  for (unsigned char byte : bytes) {
    name += digits[byte >> 4];
    name += digits[byte & 0x0f];
  }
  return name + ".pdf";
}

void deleteOldReportFiles(const std::string& folder, const std::string& keptName, std::chrono::minutes retention,
                          fs::file_time_type now) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!isReportFileName(name) || UCOStringUtils::cmpNoCase(name, keptName)) continue;
    std::error_code ignored;
    if (!entry.is_regular_file(ignored)) continue;
    const fs::file_time_type written = entry.last_write_time(ignored);
    // The error is tested first, because a failed time query returns the earliest time, which
    // would pass for a very old file. With a retention of 30 minutes, a file of 29 minutes stays
    // and one of exactly 30 goes.
    if (ignored || now - written < retention) continue;
    fs::remove(entry.path(), ignored);
  }
}

bool isInsideFolders(const std::string& path, const std::vector<std::string>& folders) {
  std::error_code error;
  // weakly_canonical also accepts a path whose last parts do not exist, so a missing report can
  // still be judged by its folder.
  const fs::path resolved = fs::weakly_canonical(fs::path(path), error);
  if (error || !resolved.is_absolute()) return false;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::error_code folderError;
    const fs::path resolvedFolder = fs::weakly_canonical(fs::path(folder), folderError);
    // A folder that cannot be resolved permits nothing, but the others are still tried.
    if (folderError || !resolvedFolder.is_absolute()) continue;
    if (isBelow(resolved, resolvedFolder)) return true;
  }
  return false;
}

bool appendToLog(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return false;
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // "a\nb\r\n" becomes "a\r\nb\r\n". Only this text is looked at, so a line feed at its start
    // gets a CR whatever the file ends with.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) bytes += '\r';
    bytes += text[i];
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may fail only when fclose writes them out, so its result counts too. It runs
  // even after a failed write, to release the file.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

bool isPublished(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link under the report's name does not count as
  // published.
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::is_regular_file(status)) return false;
  const uintmax_t size = fs::file_size(path, error);
  return !error && size > 0;
}

void removeUnpublished(const std::string& folder, const std::string& fileName) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  // The dot keeps other names out: for "a.pdf", "a.pdf.tmp" is removed and "a.pdfx" stays.
  const std::string temporaryPrefix = fileName + ".";
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name != fileName && name.rfind(temporaryPrefix, 0) != 0) continue;
    std::error_code ignored;
    fs::remove(entry.path(), ignored);
  }
}
