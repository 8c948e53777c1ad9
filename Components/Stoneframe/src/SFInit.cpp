/*
 * Starts the process-wide services for the first user and stops them with the last. Both forms of
 * initKesServices share one count under one mutex, so each call that returns needs its own
 * termKesServices. While the services run, further calls only raise the count and their arguments
 * have no effect.
 */
#include "SFInit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CRenditionInfo.h"
#include "EFRaise.h"
#include "RegistryManager.h"
#include "SFSystem.h"
#include "TFGuard.h"
#include "TFMutex.h"
#include "platform/kessvc.h"

namespace ks = platform::kessvc;

namespace {

TFMutex& initMutex() {
  // The mutex is allocated and never deleted, so it can still be taken while static objects are
  // destroyed at exit.
  static TFMutex* mutex = new TFMutex(false);
  return *mutex;
}

uint32_t gReferenceCount = 0;

// The executable's folder with its trailing separator, and one separator more.
std::string executableFolder() {
  const std::string path = sfsys::executablePath();
  const size_t slash = path.rfind('/');
  // For /opt/kes/prog this gives /opt/kes// and for a path without a slash just /.
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "/";
}

std::string programsFolder() {
  RegistryManager registry(false, true);
  std::string programs;
  // A missing key or value gives an empty folder instead of an error.
  if (!registry.setSubKeyName("Rendition Locations") || !registry.getValue("Programs", &programs)) return "";
  return programs;
}

// The texts the library queued for this thread while it started are not needed.
void dropStartTexts() {
  const int32_t set = ks::kesThreadGetMessageSet(0);
  while (ks::kesMessageSetCount(set) != 0) std::free(ks::kesMessageSetPopNLS(set));
}

void start(const char* first, const char* second, const char* folder, const char* iniFile, bool withStatus) {
  const int32_t status = ks::servicesProcessInitialize(ks::itemProduct, first, ks::itemLogName, second,
                                                       ks::itemProgramsFolder, folder, ks::itemIniFile, iniFile,
                                                       ks::itemEnd);
  // Only a negative status is a failure. withStatus selects the message, with or without the
  // number, for the two callers.
  if (status < 0) {
    if (!withStatus) efRaise("SFInit::Initialize Failed (servicesProcessInitialize)", 0, "SFInit", 139);
    char text[96];
    std::snprintf(text, sizeof text, "SFInit::Initialize Failed (servicesProcessInitialize), status=%d", status);
    efRaise(text, 0, "SFInit", 102);
  }
  dropStartTexts();
}

}  // namespace

void SFInit::initKesServices() {
  TFGuard guard(initMutex());
  if (gReferenceCount == 0) {
    const std::string folder = executableFolder();
    const std::string rendition = CRenditionInfo().renditionName;
    const std::string ini = sfsys::joinPath(programsFolder(), rendition + ".ini");
    start("", "", folder.c_str(), ini.c_str(), true);
  }
  // Counting comes after the start, so a start left by an exception is not counted and the next
  // call tries again.
  ++gReferenceCount;
}

void SFInit::initKesServices(const char* first, const char* second, const char* folder, const char* iniFile) {
  TFGuard guard(initMutex());
  if (gReferenceCount == 0) {
    // Null arguments become empty strings before they go into the list of items and values, which
    // itemEnd closes.
    start(first == nullptr ? "" : first, second == nullptr ? "" : second, folder == nullptr ? "" : folder,
          iniFile == nullptr ? "" : iniFile, false);
  }
  ++gReferenceCount;
}

void SFInit::termKesServices() {
  TFGuard guard(initMutex());
  // A call without a matching start is ignored; otherwise the unsigned count would wrap round from
  // 0 and later starts would be skipped.
  if (gReferenceCount == 0) return;
  if (gReferenceCount == 1) ks::servicesProcessTerminate(0);
  --gReferenceCount;
}
