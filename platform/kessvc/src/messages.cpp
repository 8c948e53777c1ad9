// Message sets: queued texts per thread and numbered texts from message files.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <vector>

#include "internal.h"
#include "platform/kessvc.h"

namespace platform::kessvc {

namespace {

// One pushed value. The tag tells which of the other fields holds it, and a text is copied, so the
// caller's pointer need not outlive the push.
struct Argument {
  int32_t tag = 0;
  int64_t integer = 0;
  double number = 0;
  std::string text;
};

// Serves both uses of a set: a thread's own set has texts in the queue but no messages, so a push
// on it finds no number, while a file's set gets its queue filled by pushes.
struct MessageSet {
  int32_t status = setOk;
  std::map<uint32_t, std::string> messages;
  std::deque<std::string> queue;
  // The request whose text sits at the back of the queue, until that text is popped.
  bool requestOpen = false;
  // Has a meaning only while requestOpen is true.
  uint32_t requestNumber = 0;
  // Grows over the pushes of one request; placeholder %1 is element 0.
  std::vector<Argument> arguments;
};

// Handles count up from 1 and are not given out again after a destroy, so 0 can mean none. The
// shared pointers let a call that has already found its set finish after another thread destroys
// the handle.
struct Sets {
  std::mutex lock;
  int32_t nextHandle = 1;
  std::map<int32_t, std::shared_ptr<MessageSet>> sets;
};

Sets& sets() {
  static Sets* instance = new Sets;  // never destroyed: threads may pop texts during exit
  return *instance;
}

// 0 until this thread first asks for its set; being thread-local, it needs no lock.
thread_local int32_t tThreadSet = 0;

// The registry's lock is held for the lookup alone. The caller must take setLock before it touches
// what is in the set.
std::shared_ptr<MessageSet> findSet(int32_t handle) {
  Sets& s = sets();
  std::lock_guard<std::mutex> guard(s.lock);
  const auto found = s.sets.find(handle);
  return found == s.sets.end() ? nullptr : found->second;
}

int32_t addSet(std::shared_ptr<MessageSet> set) {
  Sets& s = sets();
  std::lock_guard<std::mutex> guard(s.lock);
  const int32_t handle = s.nextHandle++;
  s.sets[handle] = std::move(set);
  return handle;
}

// The set's own lock: one set may be used by several threads.
std::mutex& setLock() {
  // One mutex serves all sets, so work on one set waits for work on another. Callers take it after
  // findSet has let go of the registry's lock.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Turns the two characters \n into a line feed, and so on. A backslash at the end or before an
// unknown letter sets ok to false, and the text returned then is only the part before it.
std::string unescape(const std::string& text, bool& ok) {
  std::string out;
  ok = true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) {
      ok = false;
      return out;
    }
    switch (text[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default: ok = false; return out;
    }
  }
  return out;
}

// The inverse of unescape. Without it a line feed inside a text would split its message over two
// lines of the file.
std::string escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

// Checks the file from the outside in: opening, reading, version line, check line, body, then each
// message line. The first check that fails sets the status and leaves no messages. It takes no
// lock because the set has no handle yet.
void load(MessageSet& set, const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    set.status = setNotOpened;
    return;
  }
  std::string bytes;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;  // a folder opens, but does not read
  std::fclose(file);
  if (failed) {
    set.status = setReadError;
    return;
  }
  // The whole first line must match, so a carriage return before the line feed already counts as
  // no version.
  const size_t versionEnd = bytes.find('\n');
  if (versionEnd == std::string::npos || bytes.compare(0, versionEnd, "KESMSG 1") != 0) {
    set.status = setNoVersion;
    return;
  }
  const size_t checkEnd = bytes.find('\n', versionEnd + 1);
  if (checkEnd == std::string::npos) {
    set.status = setBadCheck;
    return;
  }
  unsigned long length = 0;
  unsigned int crc = 0;
  const std::string checkLine = bytes.substr(versionEnd + 1, checkEnd - versionEnd - 1);
  if (std::sscanf(checkLine.c_str(), "LENGTH %lu CRC %8x", &length, &crc) != 2) {
    set.status = setBadCheck;
    return;
  }
  // The check covers the raw bytes, escapes and line feeds included. An empty body with LENGTH 0
  // CRC 00000000 passes it and ends as setEmpty.
  const std::string body = bytes.substr(checkEnd + 1);
  if (body.size() != length ||
      crc32(0, reinterpret_cast<const unsigned char*>(body.data()), body.size()) != crc) {
    set.status = setBadCheck;
    return;
  }
  std::istringstream lines(body);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    char* end = nullptr;
    const unsigned long number = std::strtoul(line.c_str(), &end, 10);
    bool ok = false;
    const std::string text = tab == std::string::npos ? std::string() : unescape(line.substr(tab + 1), ok);
    // The number must reach exactly to the first tab: "12x" or a line without a tab is malformed.
    // Later tabs belong to the text.
    if (tab == 0 || tab == std::string::npos || end != line.c_str() + tab || !ok) {
      set.status = setReadError;
      // Drops the lines read so far, so that a damaged file offers none of its messages.
      set.messages.clear();
      return;
    }
    // When a number appears twice, the later line wins.
    set.messages[static_cast<uint32_t>(number)] = text;
  }
  set.status = set.messages.empty() ? setEmpty : setOk;
}

std::string argumentText(const Argument& argument) {
  char buffer[64];
  switch (argument.tag) {
    case tagLong: std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(argument.integer)); break;
    case tagUnsigned:
      // The push stored the value sign-extended to 64 bits. Cutting it back to 32 bits first
      // prints -1 as 4294967295, or ffffffff in hexadecimal, where long is 64 bits wide too.
      std::snprintf(buffer, sizeof buffer, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(argument.integer)));
      break;
    case tagHex:
      std::snprintf(buffer, sizeof buffer, "%lx", static_cast<unsigned long>(static_cast<uint32_t>(argument.integer)));
      break;
    case tagDouble: std::snprintf(buffer, sizeof buffer, "%g", argument.number); break;
    default: return argument.text;
  }
  return buffer;
}

// Goes over the message once, so a percent sign inside an argument is not expanded again. "%1 of
// %2%%" with 3 and 10 gives "3 of 10%".
std::string format(const std::string& message, const std::vector<Argument>& arguments) {
  std::string out;
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] != '%' || i + 1 == message.size()) {
      out += message[i];
      continue;
    }
    if (message[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t digits = 0;
    size_t index = 0;
    // Takes two digits at most: "%123" is placeholder 12 followed by "3". "%10" is always the
    // tenth argument, not the first followed by "0".
    while (digits < 2 && i + 1 + digits < message.size() && message[i + 1 + digits] >= '0' &&
           message[i + 1 + digits] <= '9') {
      index = index * 10 + static_cast<size_t>(message[i + 1 + digits] - '0');
      ++digits;
    }
    // Only the percent sign is copied here; the digits after it follow as ordinary characters in
    // the next rounds.
    if (digits == 0 || index == 0 || index > arguments.size()) {
      out += message[i];  // kept as written
      continue;
    }
    out += argumentText(arguments[index - 1]);
    // Skips the digits; the loop's own step skips the percent sign.
    i += digits;
  }
  return out;
}

char* copyOut(const std::string& text) {
  char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
  if (buffer == nullptr) return nullptr;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

}  // namespace

// Creates the thread's set on first use. If that set has been destroyed, the text is dropped.
void queueThreadText(const std::string& text) {
  const int32_t handle = kesThreadGetMessageSet(0);
  const auto set = findSet(handle);
  if (set == nullptr) return;
  std::lock_guard<std::mutex> guard(setLock());
  set->queue.push_back(text);
}

int32_t kesThreadGetMessageSet(int32_t) {
  if (tThreadSet == 0) tThreadSet = addSet(std::make_shared<MessageSet>());
  return tThreadSet;
}

int32_t kesMessageSetCount(int32_t handle) {
  const auto set = findSet(handle);
  if (set == nullptr) return 0;
  std::lock_guard<std::mutex> guard(setLock());
  return static_cast<int32_t>(set->queue.size());
}

char* kesMessageSetPopNLS(int32_t handle) {
  const auto set = findSet(handle);
  if (set == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(setLock());
  if (set->queue.empty()) return nullptr;
  char* text = copyOut(set->queue.front());
  set->queue.pop_front();
  // The open request's text is the last in the queue, so it has been popped exactly when the queue
  // runs empty. Popping older texts leaves the request open for more arguments.
  if (set->queue.empty()) {
    set->requestOpen = false;
    set->arguments.clear();
  }
  return text;
}

// Loads before the handle exists, so no other thread sees a half-filled set. Besides a null path,
// running out of memory gives 0.
int32_t kesMessageSetCreateNLS(const char* path) {
  if (path == nullptr) return 0;
  try {
    auto set = std::make_shared<MessageSet>();
    load(*set, path);
    return addSet(std::move(set));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int32_t kesMessageSetDestroy(int32_t handle) {
  Sets& s = sets();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.sets.erase(handle) == 1 ? 0 : 1;
}

int32_t kesMessageSetGetStatus(int32_t handle) {
  const auto set = findSet(handle);
  if (set == nullptr) return setNotOpened;
  std::lock_guard<std::mutex> guard(setLock());
  return set->status;
}

// With message 7 as "%1 of %2", a first push of 101, 3 queues "3 of %2"; a second push of 101, 10
// replaces it by "3 of 10", and the queue still holds one text.
int32_t kesMessageSetPush(int32_t handle, uint32_t messageNumber, ...) {
  const auto set = findSet(handle);
  if (set == nullptr) return 0;
  std::vector<Argument> pushed;
  va_list args;
  va_start(args, messageNumber);
  for (int32_t tag = va_arg(args, int32_t); tag != tagEnd; tag = va_arg(args, int32_t)) {
    Argument argument;
    argument.tag = tag;
    if (tag == tagLong || tag == tagUnsigned || tag == tagHex) {
      argument.integer = va_arg(args, int32_t);
    } else if (tag == tagDouble) {
      argument.number = va_arg(args, double);
    } else if (tag == tagText) {
      const char* text = va_arg(args, const char*);
      if (text != nullptr) argument.text = text;
    } else {
      va_end(args);
      // Nothing of this call is kept, not even the arguments read before the unknown tag.
      return 0;  // an unknown tag: its value cannot be skipped
    }
    pushed.push_back(std::move(argument));
  }
  va_end(args);

  std::lock_guard<std::mutex> guard(setLock());
  try {
    if (set->status != setOk) return 0;
    const auto message = set->messages.find(messageNumber);
    if (message == set->messages.end()) return 0;
    // A new request starts without old arguments; the text of the former one stays in the queue.
    if (!set->requestOpen || set->requestNumber != messageNumber) {
      set->requestOpen = false;
      set->arguments.clear();
    }
    set->arguments.insert(set->arguments.end(), pushed.begin(), pushed.end());
    // Starts again from the message, not from the queued text, so placeholders left open by
    // earlier pushes can now be filled.
    const std::string text = format(message->second, set->arguments);
    if (set->requestOpen) {
      set->queue.back() = text;
    } else {
      set->queue.push_back(text);
      set->requestOpen = true;
      set->requestNumber = messageNumber;
    }
    return 1;
  } catch (const std::bad_alloc&) {
    // The status stays, so later pushes on this set are refused by the check above.
    set->status = setNoMemory;
    return 0;
  }
}

bool writeMessageFile(const std::string& path, const std::map<uint32_t, std::string>& messages) {
  std::string body;
  // The body is built first because the line before it states its length and CRC: message 7 with
  // the text "Hi" makes the five bytes 7, tab, H, i, line feed.
  for (const auto& [number, text] : messages) body += std::to_string(number) + "\t" + escape(text) + "\n";
  char check[64];
  std::snprintf(check, sizeof check, "LENGTH %zu CRC %08x\n", body.size(),
                crc32(0, reinterpret_cast<const unsigned char*>(body.data()), body.size()));
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "KESMSG 1\n" << check << body;
  // Closing writes out what is still buffered, so a failure there also shows in the result.
  file.close();
  return static_cast<bool>(file);
}

// Table-driven, one byte a step. The inversions at both ends let a result be passed back in as crc
// to go on with the next piece of data; a length of 0 returns crc unchanged.
uint32_t crc32(uint32_t crc, const unsigned char* data, size_t length) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = ~crc;
  for (size_t i = 0; i < length; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace platform::kessvc
