/*
 * Sets up a disposable installation for report server tests and builds signed requests against it.
 * The constructor points the registry at a temporary folder, fills in the settings and key file,
 * and starts collecting diagnostic texts; tests then serve requests and read back what was
 * recorded. Debug texts are kept here under a mutex, while events and notifications come from the
 * shared recorder.
 */
#include "RSTestEnvironment.h"

#include <stdlib.h>

#include <cstdarg>
#include <filesystem>

#include "FCTestMessages.h"
#include "FGRepServerError.h"
#include "RSTestContext.h"
#include "UCOEncryptionEngine.h"
#include "UFCScriptSignature.h"
#include "platform/registry.h"

namespace fs = std::filesystem;
using platform::Registry;

std::string RSTestInstallation::registryBase() { return "SOFTWARE\\Fieldgate Test\\Report Test"; }
std::string RSTestInstallation::productKey() { return registryBase() + "\\Fieldgate"; }

RSTestInstallation::RSTestInstallation() {
  // Has to precede the registry writes below, so that they land in the temporary folder.
  setenv("FIELDGATE_REGISTRY_DIR", registry_.path().c_str(), 1);
  // No separator is added, so path() must end with one.
  tempFolder_ = content_.path() + "Fieldgate/Temp";
  fs::create_directories(tempFolder_);
  const auto hklm = Registry::Hive::LocalMachine;
  Registry::setString(hklm, registryBase() + "\\Rendition Locations", "Webcontent", content_.path());
  Registry::setString(hklm, registryBase() + "\\Web Aliases", "Webcontent", "content");
  Registry::setString(hklm, productKey(), "Data Directory", data_.path());
  // The signing key beside the machine hive, for the server's user alone.
  const std::string keyFile = registry_.writeFile("script.key", std::string(kScriptKey) + "\n");
  fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write);
  // The callback captures this, so the destructor has to unregister it before the members go away.
  setDebugOutputRecorder([this](const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    debugTexts_.push_back(text);
  });
}

RSTestInstallation::~RSTestInstallation() { setDebugOutputRecorder({}); }

void RSTestInstallation::signedRequest(RSTestContext& context, const std::string& reportPath,
                                       const std::string& modelPath, const std::string& script) const {
  std::string cipher;
  // An empty model path skips encryption and leaves the cipher empty, yet the request is still
  // signed.
  if (!modelPath.empty()) UCOEncryptionEngine::encrypt(cipher, script, modelPath);
  std::string signature;
  // The signature covers the model path and the enciphered script, so changing either afterwards
  // invalidates it.
  UFCScriptSignature::sign(signature, kScriptKey, modelPath, cipher);
  context.param("fgReport", reportPath).param("fgApp", modelPath).param("fgScript", cipher).param("fgsig", signature);
}

std::vector<platform::EventRecord> RSTestInstallation::events() { return records_.events(); }

std::vector<platform::Notification> RSTestInstallation::notifications() { return records_.notifications(); }

std::vector<std::string> RSTestInstallation::notificationTexts() {
  std::vector<std::string> texts;
  for (const auto& notification : notifications()) texts.push_back(notification.text);
  return texts;
}

std::vector<std::string> RSTestInstallation::debugTexts() {
  std::lock_guard<std::mutex> guard(lock_);
  return debugTexts_;
}

void RSTestInstallation::clearRecords() {
  records_.clear();
  // The lock guards debugTexts_ alone; records_ is cleared before it is taken.
  std::lock_guard<std::mutex> guard(lock_);
  debugTexts_.clear();
}

std::string rsAppMessage(uint32_t id, ...) {
  va_list arguments;
  va_start(arguments, id);
  std::string text = fcAppMessageV(id, arguments);
  va_end(arguments);
  return text;
}

std::string rsUserString(uint32_t id) { return fcUserString(id); }
