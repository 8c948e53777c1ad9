#include "RSTestEnvironment.h"

#include <stdlib.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>

#include "FGRepServerError.h"
#include "RSTestContext.h"
#include "UCOEncryptionEngine.h"
#include "UCOStringUtils.h"
#include "UFCScriptSignature.h"
#include "UFCStringRes.h"
#include "platform/registry.h"

namespace fs = std::filesystem;
using platform::Registry;

RSTempFolder::RSTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "fgwRepServer-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
}

RSTempFolder::~RSTempFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string RSTempFolder::writeFile(const std::string& name, const std::string& content) const {
  const fs::path full = fs::path(path_) / name;
  fs::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << content;
  return full.string();
}

std::string RSTestInstallation::registryBase() { return "SOFTWARE\\Fieldgate Test\\Report Test"; }
std::string RSTestInstallation::productKey() { return registryBase() + "\\Fieldgate"; }

RSTestInstallation::RSTestInstallation() {
  setenv("FIELDGATE_REGISTRY_DIR", registry_.path().c_str(), 1);
  tempFolder_ = content_.path() + "Fieldgate/Temp";
  fs::create_directories(tempFolder_);
  const auto hklm = Registry::Hive::LocalMachine;
  Registry::setString(hklm, registryBase() + "\\Rendition Locations", "Webcontent", content_.path());
  Registry::setString(hklm, registryBase() + "\\Web Aliases", "Webcontent", "content");
  Registry::setString(hklm, productKey(), "Data Directory", data_.path());
  Registry::setString(hklm, productKey(), "Script Key", kScriptKey);
  platform::EventLog::setCaptureSink([this](const platform::EventRecord& record) {
    if (record.source != "Fieldgate") return;
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(record);
  });
  platform::Notifier::setRecorder([this](const platform::Notification& notification) {
    std::lock_guard<std::mutex> guard(lock_);
    notifications_.push_back(notification);
  });
  setDebugOutputRecorder([this](const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    debugTexts_.push_back(text);
  });
}

RSTestInstallation::~RSTestInstallation() {
  setDebugOutputRecorder({});
  platform::Notifier::setRecorder({});
  platform::EventLog::setCaptureSink({});
}

void RSTestInstallation::signedRequest(RSTestContext& context, const std::string& reportPath,
                                       const std::string& modelPath, const std::string& script) const {
  std::string cipher;
  if (!modelPath.empty()) UCOEncryptionEngine::encrypt(cipher, script, modelPath);
  std::string signature;
  UFCScriptSignature::sign(signature, kScriptKey, modelPath, cipher);
  context.param("fgReport", reportPath).param("fgApp", modelPath).param("fgScript", cipher).param("fgsig", signature);
}

std::vector<platform::EventRecord> RSTestInstallation::events() {
  std::lock_guard<std::mutex> guard(lock_);
  return events_;
}

std::vector<platform::Notification> RSTestInstallation::notifications() {
  std::lock_guard<std::mutex> guard(lock_);
  return notifications_;
}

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
  std::lock_guard<std::mutex> guard(lock_);
  events_.clear();
  notifications_.clear();
  debugTexts_.clear();
}

std::string rsAppMessage(uint32_t id, ...) {
  const std::string format = UFCStringRes::getAppString(id);
  std::string text;
  va_list arguments;
  va_start(arguments, id);
  UCOStringUtils::vsprintf(text, format.c_str(), arguments);
  va_end(arguments);
  return text;
}

std::string rsUserString(uint32_t id) {
  class NoContext : public IWBHttpContext {
   public:
    bool sendHeaders(const char*) override { return false; }
    bool write(const char*, int) override { return false; }
    bool setCookie(const char*, const char*, const char*, const char*, const char*, bool) override { return false; }
    void getCookies(IWBVarList&) override {}
    void getParameters(IWBVarList&) override {}
    bool getServerVariable(const char*, IWBString&) override { return false; }
  } context;
  return UFCStringRes::getUserString(context, id);
}
