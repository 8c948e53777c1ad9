#include "UFCInstallInfo.h"

#include <atomic>
#include <memory>

#include "CCOMutex.h"
#include "CFCMutexLock.h"
#include "CFCProfile.h"
#include "platform/module.h"
#include "platform/notify.h"

namespace {

// The profile reader's buffers hold 255 characters and the terminator.
constexpr size_t kValueBufferSize = 256;

struct InstallRecord {
  std::string programsPath;
  std::string company;
  std::string rendition;
  std::string registryBase;
};

// Made when the library is loaded, gone when it is unloaded.
struct InstallState {
  CCOMutex lock;
  std::unique_ptr<const InstallRecord> record;
  // The record once made: every settings read asks for it, so it is found without the lock.
  std::atomic<const InstallRecord*> made{nullptr};
};
InstallState theState;

std::unique_ptr<const InstallRecord> buildRecord() {
  auto record = std::make_unique<InstallRecord>();
  // Any address inside this library names its file, whichever program loaded it.
  record->programsPath = platform::moduleFolder(reinterpret_cast<const void*>(&buildRecord));
  const std::string configPath = record->programsPath + "rendition.cfg";
  const CFCProfile config(configPath);
  record->company = config.readString("Rendition", "Base Rendition Company", kValueBufferSize);
  record->rendition = config.readString("Rendition", "Base Rendition Name", kValueBufferSize);
  // Shown once per process; the values stay empty and the consumers fail with their own messages.
  if (record->company.empty() || record->rendition.empty())
    platform::Notifier::show("Fieldgate Server", "Cannot read rendition file: " + configPath);
  record->registryBase = "SOFTWARE\\" + record->company + "\\" + record->rendition;
  return record;
}

const InstallRecord& installRecord() {
  if (const InstallRecord* made = theState.made.load(std::memory_order_acquire)) return *made;
  CFCMutexLock guard(theState.lock);
  if (!theState.record) {
    theState.record = buildRecord();
    theState.made.store(theState.record.get(), std::memory_order_release);
  }
  return *theState.record;
}

}  // namespace

const std::string& UFCInstallInfo::getProgramsPath() { return installRecord().programsPath; }

const std::string& UFCInstallInfo::getCompany() { return installRecord().company; }

const std::string& UFCInstallInfo::getRendition() { return installRecord().rendition; }

const std::string& UFCInstallInfo::getRegistryBase() { return installRecord().registryBase; }
