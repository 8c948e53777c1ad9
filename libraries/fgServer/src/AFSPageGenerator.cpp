#include "AFSPageGenerator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "CWBHttpRequest.h"
#include "FCMessageIds.h"
#include "IWBHttpContext.h"
#include "UCOParse.h"
#include "UCOStringUtils.h"
#include "UFCUtility.h"
#include "platform/filestamp.h"

namespace {

constexpr uint32_t kTagWarning = 512;
constexpr uint32_t kCommentWarning = 513;
constexpr size_t kReportedTextLimit = 200;

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Page files are read on every request: their bytes are kept while the file at the path keeps its
// stamp, which one stat shows. A file read within the tick after its last change could still
// change without it: it is read again until it is older.
using platform::FileStamp;

// More page files than an installation serves would only be a leak.
constexpr size_t kKeptPages = 512;

struct KeptPage {
  FileStamp stamp;
  std::shared_ptr<const std::string> bytes;
};

struct KeptPages {
  std::shared_mutex lock;
  std::unordered_map<std::string, KeptPage> pages;
};

KeptPages& keptPages() {
  // Never destroyed: a request may still run while the process exits.
  static KeptPages* const pages = new KeptPages;
  return *pages;
}

bool readWhole(int fd, std::string& bytes) {
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(count));
  }
}

// The page file's bytes; false when it cannot be opened.
bool readPageFile(const std::string& path, std::string& bytes) {
  KeptPages& kept = keptPages();
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    const FileStamp now = FileStamp::of(status);
    std::shared_lock<std::shared_mutex> guard(kept.lock);
    const auto found = kept.pages.find(path);
    if (found != kept.pages.end() && found->second.stamp == now) {
      bytes = *found->second.bytes;
      return true;
    }
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  // What could not be read ends the page there, as ever; it is not kept.
  const bool whole = ::fstat(fd, &status) == 0 && readWhole(fd, bytes);
  ::close(fd);
  const FileStamp stamp = FileStamp::of(status);
  if (whole && S_ISREG(status.st_mode) && !platform::mayChangeUnseen(stamp, platform::wallClockNanoseconds())) {
    std::unique_lock<std::shared_mutex> guard(kept.lock);
    if (kept.pages.size() >= kKeptPages) kept.pages.clear();
    kept.pages[path] = KeptPage{stamp, std::make_shared<const std::string>(bytes)};
  }
  return true;
}

}  // namespace

// The file's bytes with a read position and one byte of look-back.
class AFSPageGenerator::Scanner {
 public:
  explicit Scanner(std::string bytes) : bytes_(std::move(bytes)) {}
  bool next(char& c) {
    if (position_ >= bytes_.size()) return false;
    c = bytes_[position_++];
    return true;
  }
  void putBack() { --position_; }
  // Appends the bytes up to the next "<" or ">" (or the end) to out, in one go.
  void copyPlain(std::string& out) {
    size_t end = position_;
    while (end < bytes_.size() && bytes_[end] != '<' && bytes_[end] != '>') ++end;
    out.append(bytes_, position_, end - position_);
    position_ = end;
  }
  size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

AFSPageGenerator::AFSPageGenerator(CWBHttpRequest& request, ICOErrorHandler& handler)
    : request_(&request), handler_(handler) {}

void AFSPageGenerator::reportCut(uint32_t id, const std::string& text) {
  std::string shown = text;
  if (shown.size() > kReportedTextLimit) {
    shown.resize(kReportedTextLimit);
    shown += "...";
  }
  UFCUtility::reportAppError(handler_, ICOErrorHandler::ecoWarning, id, shown.c_str());
}

bool AFSPageGenerator::generate(const std::string& path) {
  std::string bytes;
  if (!readPageFile(path, bytes)) {
    UFCUtility::reportAppError(handler_, ICOErrorHandler::ecoError, IDS_FILE_OPEN_FAILED, path.c_str());
    return false;
  }
  Scanner in(std::move(bytes));
  page_.reserve(page_.size() + in.size());
  bool formStartPending = false;
  bool bodyStartPending = false;
  bool insideScript = false;
  char c = 0;
  for (;;) {
    in.copyPlain(page_);
    if (!in.next(c)) break;
    if (c != '<') {
      page_ += c;
      if (c != '>') continue;
      if (formStartPending) {
        formStartPending = false;
        if (!onFormStart()) return false;
      } else if (bodyStartPending) {
        bodyStartPending = false;
        if (!onBodyStart()) return false;
      }
      continue;
    }
    char d = 0;
    if (!in.next(d)) {
      page_ += '<';
      return true;
    }
    if (d == '%') {
      std::string tagText;
      bool closed = false;
      char t = 0;
      while (in.next(t)) {
        if (t == '%') {
          char u = 0;
          if (!in.next(u)) {
            tagText += t;
            break;
          }
          if (u == '>') {
            closed = true;
            break;
          }
          in.putBack();
        }
        tagText += t;
      }
      if (!closed) {
        reportCut(kTagWarning, "<%" + tagText);
        page_ += "<%" + tagText;
        return true;
      }
      std::string name;
      std::vector<std::string> arguments;
      const char* position = nullptr;
      if (!UCOParse::parseMethodCall(tagText, name, arguments, position)) {
        const std::string original = "<%" + tagText + "%>";
        reportCut(kTagWarning, original);
        page_ += original;
        continue;
      }
      if (!onTag(name, arguments)) return false;
      continue;
    }
    if (d == '!') {
      page_ += "<!";
      char m = 0;
      if (!in.next(m)) return true;
      if (m != '-') {
        in.putBack();
        continue;
      }
      page_ += m;
      if (!in.next(m)) return true;
      if (m != '-') {
        in.putBack();
        continue;
      }
      page_ += m;
      char e = 0;
      if (!in.next(e)) return true;
      if (!isWhiteSpace(e)) {
        // Not a comment: scanned normally, so a tag written right after "<!--" is expanded.
        in.putBack();
        continue;
      }
      page_ += e;
      std::string comment;
      size_t dashes = 0;
      bool ended = false;
      char k = 0;
      while (in.next(k)) {
        page_ += k;
        comment += k;
        if (k == '>' && dashes >= 2) {
          ended = true;
          break;
        }
        dashes = k == '-' ? dashes + 1 : 0;
      }
      if (!ended) {
        reportCut(kCommentWarning, "<!-- " + comment);
        return true;
      }
      continue;
    }
    // An element tag: its name decides the hooks; the rest passes through the plain bytes.
    in.putBack();
    std::string raw;
    char n = 0;
    while (in.next(n)) {
      if (!isWhiteSpace(n)) {
        in.putBack();
        break;
      }
      raw += n;
    }
    std::string name;
    while (in.next(n)) {
      if (isWhiteSpace(n) || n == '>') {
        in.putBack();
        break;
      }
      raw += n;
      name += n;
    }
    UCOStringUtils::toLower(name);
    if (name == "script") insideScript = true;
    if (name == "/script") insideScript = false;
    if (!insideScript) {
      if (name == "/form" && !onFormEnd()) return false;
      if (name == "/body" && !onBodyEnd()) return false;
    }
    page_ += '<';
    page_ += raw;
    if (!insideScript) {
      if (name == "form") formStartPending = true;
      if (name == "body") bodyStartPending = true;
    }
  }
  return true;
}

bool AFSPageGenerator::send() {
  if (!request_->sendHtmlHeader()) return false;
  IWBHttpContext& context = request_->getContext();
  const char* data = page_.data();
  size_t left = page_.size();
  // The context takes an int length: a larger page goes in pieces.
  while (left > 0) {
    const size_t piece = left < static_cast<size_t>(INT_MAX) ? left : static_cast<size_t>(INT_MAX);
    if (!context.write(data, static_cast<int>(piece))) return false;
    data += piece;
    left -= piece;
  }
  return true;
}
