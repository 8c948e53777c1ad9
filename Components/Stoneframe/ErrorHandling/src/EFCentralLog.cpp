/*
 * Turns each accepted log call into one binary record and appends it to a file under a lock. The
 * path runs from write through the severity mask and an open on first use to toBytes, whose field
 * order must stay the same as the one operator>> reads. The file name is one string for the whole
 * process, while each logger has its own descriptor, kept from its first successful open until the
 * destructor. A folder or file name set after that open therefore does not move the logger to
 * another file.
 */
#include "EFCentralLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <mutex>
#include <stdexcept>

#include "EFCentralLogMsg.h"
#include "EFFileLock.h"
#include "EFRaise.h"
#include "ExGeneric.h"
#include "SFSystem.h"
#include "platform/syserr.h"

namespace {

// The mutex and the name are allocated and never deleted, so they stay usable while static objects
// are being destroyed at process exit.
std::mutex& fullNameLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::string& fullName() {
  static std::string* name = new std::string;
  return *name;
}

void setFullName(const std::string& name) {
  std::lock_guard<std::mutex> guard(fullNameLock());
  fullName() = name;
}

void putNumber(std::string& out, int32_t value) {
  // Shifting the unsigned value gives the same bytes on every host, negative numbers included: 300
  // (0x12C) is stored as 2C 01 00 00.
  const uint32_t v = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void putText(std::string& out, const std::string& text) {
  putNumber(out, static_cast<int32_t>(text.size()));
  out += text;
}

bool getNumber(std::istream& in, int32_t& value) {
  unsigned char bytes[4];
  if (!in.read(reinterpret_cast<char*>(bytes), 4)) return false;
  value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

// Reads by pieces, so that a damaged length cannot ask for more memory than the file holds.
bool getText(std::istream& in, std::string& text) {
  int32_t length = 0;
  if (!getNumber(in, length)) return false;
  std::string read;
  // A negative length becomes a huge unsigned one; the loop then runs into the end of the file and
  // returns false, with the caller's text untouched because it is assigned only after the last
  // piece.
  uint32_t left = static_cast<uint32_t>(length);
  char buffer[4096];
  while (left > 0) {
    const uint32_t piece = left < sizeof buffer ? left : static_cast<uint32_t>(sizeof buffer);
    if (!in.read(buffer, piece)) return false;
    read.append(buffer, piece);
    left -= piece;
  }
  text = std::move(read);
  return true;
}

}  // namespace

std::string EFCentralLogMsg::toBytes() const {
  std::string out(1, ':');
  putText(out, machine);
  putNumber(out, processId);
  putText(out, swid);
  putText(out, text);
  putNumber(out, threadId);
  putNumber(out, severity);
  putText(out, product);
  putText(out, application);
  putText(out, component);
  putText(out, timestamp);
  return out;
}

std::istream& operator>>(std::istream& file, EFCentralLogMsg& msg) {
  if (!file.good()) return file;
  const int tag = file.get();
  // Reading at the end of the file sets the stream's fail bit, so a normal end returns here before
  // the tag is compared and does not throw.
  if (!file.good()) return file;
  if (tag != ':') throw std::runtime_error("central log: bad object reference in record tag");
  // The chain stops at the first field that cannot be read. Fields before it already hold new
  // values, so a caller must test the stream before using the record.
  getText(file, msg.machine) && getNumber(file, msg.processId) && getText(file, msg.swid) &&
      getText(file, msg.text) && getNumber(file, msg.threadId) && getNumber(file, msg.severity) &&
      getText(file, msg.product) && getText(file, msg.application) && getText(file, msg.component) &&
      getText(file, msg.timestamp);
  return file;
}

EFCentralLog::EFCentralLog() : EFLogger(true) { setFileName("TWRMessage.log"); }

void sfLoggingForgetCentralLog(EFCentralLog* log);

EFCentralLog::~EFCentralLog() {
  sfLoggingForgetCentralLog(this);
  if (fd_ >= 0) close(fd_);
}

std::string EFCentralLog::getLockName() { return "KesEFCentralLog"; }

std::string EFCentralLog::getFullFileName() {
  std::lock_guard<std::mutex> guard(fullNameLock());
  return fullName();
}

std::string EFCentralLog::getMessagePrefix() { return "========== START =========="; }

void EFCentralLog::setDirectory(const std::string& directory) {
  directory_ = directory;
  setFullName(sfsys::joinPath(directory_, fileName_));
}

void EFCentralLog::setFileName(const std::string& fileName) {
  fileName_ = fileName;
  setFullName(sfsys::joinPath(directory_, fileName_));
}

const char* EFCentralLog::translateSeverity(int16_t severity) {
  switch (severity) {
    case 2: return "Warning";
    case 4: return "Error";
    case 8: return "Fatal";
    default: return nullptr;
  }
}

bool EFCentralLog::createLogDirectory() {
  if (directory_.empty()) return false;
  if (!createDir_) return true;
  return sfsys::makePath(directory_);
}

bool EFCentralLog::openLogFile() {
  // An existing directory counts as success, since another process may have created it first.
  if (!directory_.empty() && createDir_ && mkdir(directory_.c_str(), 0777) != 0 && errno != EEXIST) {
    platform::setLastErrorFromErrno();
    return false;
  }
  // O_APPEND puts each write at the current end, even after other processes have made the file
  // longer. The path is the shared one, so another central log's setters may have chosen it.
  fd_ = open(getFullFileName().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    platform::setLastErrorFromErrno();
    return false;
  }
  return true;
}

bool EFCentralLog::write(const char* text, const char* extraText, const char* component, int16_t severity,
                         const char* swid, const char*, const char* timestamp) {
  // A line the mask rejects counts as success and does not open the file.
  if (!takes(severity, true)) return true;
  if (fd_ < 0 && !openLogFile()) return false;
  ExGeneric* failure = nullptr;
  const bool written = eflock::appendLocked(fd_, failure, [&] {
    EFCentralLogMsg msg;
    // The default text is "undefined", so it is cleared: a null text is stored empty, while a null
    // swid, component or timestamp keeps "undefined". Text "a" with extra text "b" is stored as
    // "a", a tab and "b".
    msg.text.clear();
    if (text != nullptr) msg.text = text;
    if (extraText != nullptr) {
      msg.text += '\t';
      msg.text += extraText;
    }
    msg.machine = sfsys::computerName();
    msg.processId = static_cast<int32_t>(sfsys::processId());
    if (swid != nullptr) msg.swid = swid;
    msg.threadId = static_cast<int32_t>(sfsys::currentThreadId());
    msg.severity = severity;
    msg.product = getProduct();
    msg.application = getApplication();
    if (component != nullptr) msg.component = component;
    if (timestamp != nullptr) msg.timestamp = timestamp;
    const bool appended = sfsys::appendWhole(fd_, msg.toBytes());
    if (!appended) platform::setLastErrorFromErrno();
    return appended;
  });
  // Reported only once the file is free again: the report passes through this logger's list.
  if (failure != nullptr) efStop(failure, "EFCentralLog", 338, "EFCentralLog::write");
  return written;
}

bool EFCentralLog::write(const char* text, const char* component, int16_t severity, const char* swid, const char*,
                         const char* timestamp) {
  return write(text, nullptr, component, severity, swid, nullptr, timestamp);
}
