/*
 * Reads the logger settings from the registry and builds the process's loggers from them. Each
 * lookup steps from the LOGGERS key into one logger's subkey and back. defaultSetup configures the
 * loggers and hands them to the error protocol; cleanup destroys that protocol. A shared atomic
 * pointer to the central log lets its severity mask be changed afterwards without going through
 * the protocol.
 */
#include "SFLoggingInfo.h"

#include <atomic>

#include "EFCentralLog.h"
#include "EFErrorProtocol.h"
#include "EFEventLog.h"
#include "EFFileLog.h"
#include "EFMailLog.h"
#include "RegistryManager.h"

namespace {
// The central log of the last setup; a log call may read its mask while another thread sets it.
std::atomic<EFCentralLog*> gCentralLog{nullptr};
}  // namespace

// A central log that goes away (its protocol destroyed without cleanup) is forgotten here too,
// so that setCentralSeverityFilter never writes into a deleted logger.
void sfLoggingForgetCentralLog(EFCentralLog* log) {
  // Clears the pointer only if it still names this log: when a later setup has stored log B, the
  // end of log A leaves B in place.
  EFCentralLog* expected = log;
  gCentralLog.compare_exchange_strong(expected, nullptr);
}

SFLoggingInfo::SFLoggingInfo(bool useRendition)
    : registry_(std::make_unique<RegistryManager>(HKEY_LOCAL_MACHINE, nullptr, false, useRendition)) {
  registry_->appendSubKeyName("LOGGERS");
  loggersKey_ = registry_->getSubKeyName();
}

// From here on setCentralSeverityFilter has no effect until the next defaultSetup.
SFLoggingInfo::~SFLoggingInfo() { gCentralLog = nullptr; }

std::string SFLoggingInfo::text(const char* logger, const char* value) {
  std::string out;
  registry_->appendSubKeyName(logger);
  if (!registry_->getValue(value, &out)) out.clear();
  // Back to the LOGGERS key even after a failed read; otherwise the next lookup would append its
  // logger's name below this one. The shared key position also means that two threads must not
  // read through one object at once.
  registry_->setSubKeyName(loggersKey_.c_str());
  return out;
}

uint32_t SFLoggingInfo::number(const char* logger, const char* value) {
  uint32_t out = 0;
  registry_->appendSubKeyName(logger);
  // An unreadable value counts as 0, whatever getValue left in out.
  if (!registry_->getValue(value, &out)) out = 0;
  registry_->setSubKeyName(loggersKey_.c_str());
  return out;
}

bool SFLoggingInfo::enabled(const char* logger) {
  const std::string value = text(logger, "Enabled");
  // Only the first letter decides: "Yes" and "y" enable, while "1", "true" and an absent value do
  // not.
  return !value.empty() && (value[0] == 'Y' || value[0] == 'y');
}

bool SFLoggingInfo::fileLoggerEnabled() { return enabled("FILE"); }
bool SFLoggingInfo::eventLoggerEnabled() { return enabled("EVENT"); }
bool SFLoggingInfo::mailLoggerEnabled() { return enabled("MAIL"); }
bool SFLoggingInfo::debugLoggerEnabled() { return enabled("DEBUG"); }
int SFLoggingInfo::fileLoggerSeverityFilter() { return static_cast<int>(number("FILE", "SeverityFilter")); }
int SFLoggingInfo::eventLoggerSeverityFilter() { return static_cast<int>(number("EVENT", "SeverityFilter")); }
int SFLoggingInfo::mailLoggerSeverityFilter() { return static_cast<int>(number("MAIL", "SeverityFilter")); }
int SFLoggingInfo::debugLoggerSeverityFilter() { return static_cast<int>(number("DEBUG", "SeverityFilter")); }
std::string SFLoggingInfo::fileLoggerDirectory() { return text("FILE", "Directory"); }
std::string SFLoggingInfo::fileLoggerFilename() { return text("FILE", "Filename"); }
// The cast to int32_t keeps the sign: a stored 0xFFFFFFFF comes out as -1, not 4294967295.
long SFLoggingInfo::fileLoggerMinSize() { return static_cast<int32_t>(number("FILE", "MinLogSize")); }
long SFLoggingInfo::fileLoggerMaxSize() { return static_cast<int32_t>(number("FILE", "MaxLogSize")); }
std::string SFLoggingInfo::mailLoggerMailToList() { return text("MAIL", "MailToList"); }

void SFLoggingInfo::defaultSetup(const char* application, int centralSeverityFilter) {
  const std::string app = application == nullptr ? "" : application;
  EFErrorProtocol* protocol = EFErrorProtocol::instance();

  // The central log is set up whatever the registry says; the loggers below depend on their
  // Enabled values.
  auto* central = new EFCentralLog;
  central->setSeverityMask(centralSeverityFilter);
  // Published after its first mask is set, so that a filter set by another thread is not
  // overwritten by the initial one.
  gCentralLog = central;
  central->setDirectory(fileLoggerDirectory());
  central->setProduct("Tablon Web Reports");
  central->setApplication(app);
  // Inserted only once configured, here and below, because the protocol may pass it log calls from
  // then on.
  protocol->insertLogger(central);

  if (eventLoggerEnabled()) {
    auto* event = new EFEventLog(true);
    event->setSeverityMask(eventLoggerSeverityFilter());
    event->setApplication(app);
    protocol->insertLogger(event);
  }
  if (fileLoggerEnabled()) {
    // The empty names and the sizes are placeholders until the setters below run; the file itself
    // is not opened before the first write.
    auto* file = new EFFileLog("", "", 512, 256, true);
    file->setSeverityMask(fileLoggerSeverityFilter());
    file->setDirectory(fileLoggerDirectory());
    file->setFileName(fileLoggerFilename());
    file->setMinSize(static_cast<int32_t>(fileLoggerMinSize()));
    file->setMaxSize(static_cast<int32_t>(fileLoggerMaxSize()));
    file->setApplication(app);
    protocol->insertLogger(file);
  }
  if (mailLoggerEnabled()) {
    auto* mail = new EFMailLog(true);
    mail->setSeverityMask(mailLoggerSeverityFilter());
    mail->setMailToList(mailLoggerMailToList());
    mail->setApplication(app);
    protocol->insertLogger(mail);
  }
}

void SFLoggingInfo::cleanup() {
  // Cleared before the protocol and its loggers go, so that a later filter change finds null and
  // not a deleted log.
  gCentralLog = nullptr;
  EFErrorProtocol::destroyInstance();
}

void SFLoggingInfo::setCentralSeverityFilter(int filter) {
  // Read once into a local, so the pointer tested is the pointer used.
  EFCentralLog* central = gCentralLog;
  if (central != nullptr) central->setSeverityMask(filter);
}
