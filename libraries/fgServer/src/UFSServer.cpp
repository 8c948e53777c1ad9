#include "UFSServer.h"

#include <malloc.h>

#include <string>

#include "CCOEventLogErrorHandler.h"
#include "CCOEventLogObject.h"
#include "CFCConnectionPool.h"
#include "CFDDmsConnectionPool.h"
#include "CFSModelCache.h"
#include "CFSQueryWatch.h"
#include "CFSRequest.h"
#include "CFSRequestErrorHandler.h"
#include "CWBHttpRequest.h"
#include "FSMessageIds.h"
#include "IWBString.h"
#include "UCOEncryptionEngine.h"
#include "UFCUtility.h"
#include "UFSServerObjects.h"

// The process-wide objects, made in this order when the library is loaded and destroyed in the
// reverse order when it is unloaded: the cache (with its models) first, the pools last.
namespace {
CFCConnectionPool theODBCPool;
CFDDmsConnectionPool theDmsPool;
CCOEventLogObject theEventLog("Fieldgate", true);
}  // namespace

const std::string FS_APP = "fgapp";
const std::string FS_CURPAGE = "fgcurpage";
const std::string FS_FINAL = "fgfinal";
const std::string FS_MODE = "fgmode";
const std::string FS_VER = "fgver";
const std::string FS_SCRIPT = "fgscript";
const std::string FS_USER_PREFIX = "fgus_";
const std::string FS_PASS_PREFIX = "fgpt_";
const std::string FS_COPY_PREFIX = "FSRV";
const std::string FS_RUNIT = "TWRUNIT";
const std::string FS_SIGNATURE = "fgsig";

namespace {
CFSModelCache theModelCache;

constexpr size_t kTrimAfterBytes = 1024 * 1024;
}  // namespace

CFCConnectionPool& UFSServerObjects::odbcPool() { return theODBCPool; }
CFDDmsConnectionPool& UFSServerObjects::dmsPool() { return theDmsPool; }
CCOEventLogObject& UFSServerObjects::eventLog() { return theEventLog; }
CFSModelCache& UFSServerObjects::modelCache() { return theModelCache; }

extern "C" bool UFSServer_ProcessRequest(IWBHttpContext* context) {
  if (context == nullptr) return false;
  bool written = false;
  size_t transient = 0;
  try {
    CWBHttpRequest request(*context);
    CFSRequest fsRequest(request);
    written = fsRequest.process();
    transient = fsRequest.transientBytes();
  } catch (...) {
    written = false;
  }
  // The allocator keeps what a large request freed for this thread's later use; a web server's
  // many threads would each keep their share for good.
  if (transient >= kTrimAfterBytes) malloc_trim(0);
  return written;
}

extern "C" void UFSServer_ShutDown() {
  // What the pools report while shutting down goes nowhere.
  try {
    // Each cleaner ends within a step of being asked: asked together, they end together.
    theODBCPool.requestCleanerStop();
    theDmsPool.requestCleanerStop();
    theModelCache.requestCleanerStop();
    CFSRequestErrorHandler handler(nullptr);
    try {
      theODBCPool.shutDown(handler);
    } catch (...) {
    }
    try {
      theDmsPool.shutDown(handler);
    } catch (...) {
    }
    theModelCache.stopCleaner();
    CFSQueryWatch::stopWatching();
  } catch (...) {
  }
}

extern "C" void UFSServer_SetMaxODBCConnectionsPerDSN(uint32_t count) {
  try {
    if (CFCConnectionPool::setMaxODBCConnectionsPerDSN(count)) return;
    // Kept, a bad maximum would fail every dynamo of every data source met afterwards.
    CCOEventLogErrorHandler log(theEventLog);
    UFCUtility::reportAppError(log, ICOErrorHandler::ecoError, FS_MSG_MAX_CONNECTIONS_REFUSED,
                               std::to_string(count).c_str(),
                               static_cast<int>(CFCConnectionPool::getMaxODBCConnectionsPerDSN()));
  } catch (...) {
  }
}

extern "C" void UFSServer_SetODBCConnectionTimeout(uint32_t seconds) {
  try {
    CFCConnectionPool::setODBCConnectionTimeout(seconds);
  } catch (...) {
  }
}

extern "C" void UFSServer_decryptString(IWBString& out, const char* cipherText, const char* key) {
  // A failure assigns nothing: the caller sees that assign was never called.
  if (cipherText == nullptr || key == nullptr) return;
  try {
    std::string plainText;
    UCOEncryptionEngine::decrypt(plainText, cipherText, key);
    out.assign(plainText.c_str());
  } catch (...) {
  }
}
