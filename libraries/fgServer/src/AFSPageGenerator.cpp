#include "AFSPageGenerator.h"

#include <climits>
#include <fstream>
#include <iterator>

#include "CWBHttpRequest.h"
#include "FCMessageIds.h"
#include "IWBHttpContext.h"
#include "UCOParse.h"
#include "UCOStringUtils.h"
#include "UFCUtility.h"

namespace {

constexpr uint32_t kTagWarning = 512;
constexpr uint32_t kCommentWarning = 513;
constexpr size_t kReportedTextLimit = 200;

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    UFCUtility::reportAppError(handler_, ICOErrorHandler::ecoError, IDS_FILE_OPEN_FAILED, path.c_str());
    return false;
  }
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  Scanner in(std::move(bytes));
  bool formStartPending = false;
  bool bodyStartPending = false;
  bool insideScript = false;
  char c = 0;
  while (in.next(c)) {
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
