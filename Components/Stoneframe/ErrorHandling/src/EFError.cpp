/*
 * Fills an error record with host, process and thread when it is constructed, and renders it as
 * report text. Callers add steps through insertBacktrace while the error travels up, and
 * getLogString numbers them from 1 in that order. The record owns its entries, so a copy clones
 * each of them.
 */
#include "EFError.h"

#include "EFBacktraceEntry.h"
#include "SFConvert.h"
#include "SFSystem.h"

namespace {

// Also serves as a marker: getLogString leaves out the user while it equals this text, and "Text:"
// then follows the host on the same line.
const char kUndefined[] = "undefined";

std::string& appendNumber(std::string& out, uint32_t value) {
  return SFConvert::ulongCvt(out, value, 1, '0', false, '+');
}

}  // namespace

EFBacktraceEntry::EFBacktraceEntry(const char* fileName, int32_t lineNumber, const char* text)
    : file(fileName == nullptr ? "" : fileName), line(lineNumber), description(text == nullptr ? "" : text) {}

std::string EFBacktraceEntry::getLogString() {
  std::string out = "File Name: " + file + "; Line#:";
  SFConvert::longCvt(out, line, 1, '0', false, '+', '-');
  out += "; Desc.:";
  out += description;
  return out;
}

EFError::EFError()
    : text(kUndefined),
      user(kUndefined),
      host(sfsys::computerName()),
      processId(sfsys::processId()),
      threadId(sfsys::currentThreadId()) {}

EFError::EFError(const char* errorText, int32_t code) : EFError() {
  text = errorText == nullptr ? "" : errorText;
  errorCode = code;
}

EFError::EFError(const EFError& other)
    : text(other.text),
      user(other.user),
      host(other.host),
      processId(other.processId),
      threadId(other.threadId),
      errorCode(other.errorCode) {
  backtrace_.reserve(other.backtrace_.size());
  for (const auto& entry : other.backtrace_) backtrace_.push_back(std::make_unique<EFBacktraceEntry>(*entry));
}

EFError& EFError::operator=(const EFError& other) {
  if (this == &other) return *this;
  // The full copy is made first, so an allocation that fails throws before this record has
  // changed.
  EFError copy(other);
  text = std::move(copy.text);
  user = std::move(copy.user);
  host = std::move(copy.host);
  processId = copy.processId;
  threadId = copy.threadId;
  errorCode = copy.errorCode;
  backtrace_ = std::move(copy.backtrace_);
  return *this;
}

EFError::~EFError() = default;

std::string EFError::getExceptionName() { return "Base Exception"; }

void EFError::setText(const std::string& newText) { text = newText; }

bool EFError::insertBacktrace(const char* file, int32_t line, const char* description) {
  backtrace_.push_back(std::make_unique<EFBacktraceEntry>(file, line, description));
  return false;
}

std::string EFError::getLogString() {
  std::string out = "Error: ";
  // The code is passed on as unsigned, so -1 is reported as 4294967295.
  appendNumber(out, static_cast<uint32_t>(errorCode));
  // The name comes from a virtual call, so a derived exception shows its own name in this
  // inherited report.
  out += ", " + getExceptionName() + ";\n";
  out += "Process ID: ";
  appendNumber(out, processId) += "; ";
  out += "Thread: ";
  appendNumber(out, threadId) += "; ";
  out += "Host: " + host + "; ";
  if (user != kUndefined) out += "User: " + user + ";\n";
  out += "Text: " + text + ";\n";
  out += "BackTrace Info: \n";
  uint32_t number = 0;
  for (const auto& entry : backtrace_) {
    appendNumber(out, ++number) += ". ";
    out += entry->getLogString() + ";\n";
  }
  return out;
}
