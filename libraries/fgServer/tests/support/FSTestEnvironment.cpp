#include "FSTestEnvironment.h"

#include <stdlib.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>

#include "IFGModel.h"
#include "IWBHttpContext.h"
#include "UCOStringUtils.h"
#include "UFCStringRes.h"
#include "UFGFileOutput.h"
#include "UFGModelFactory.h"

FSTempFolder::FSTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fgwServer-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
}

FSTempFolder::~FSTempFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void FSTempFolder::writeFile(const std::string& name, const std::string& content) const {
  std::ofstream(path_ + name, std::ios::binary) << content;
}

FSTestRecorder::FSTestRecorder() {
  setenv("FIELDGATE_REGISTRY_DIR", registry_.path().c_str(), 1);
  platform::EventLog::setCaptureSink([this](const platform::EventRecord& record) {
    if (record.source != "Fieldgate") return;
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(record);
  });
  platform::Notifier::setRecorder([this](const platform::Notification& notification) {
    std::lock_guard<std::mutex> guard(lock_);
    notifications_.push_back(notification);
  });
}

FSTestRecorder::~FSTestRecorder() {
  platform::Notifier::setRecorder({});
  platform::EventLog::setCaptureSink({});
}

std::vector<platform::EventRecord> FSTestRecorder::events() {
  std::lock_guard<std::mutex> guard(lock_);
  return events_;
}

std::vector<platform::Notification> FSTestRecorder::notifications() {
  std::lock_guard<std::mutex> guard(lock_);
  return notifications_;
}

void FSTestRecorder::clear() {
  std::lock_guard<std::mutex> guard(lock_);
  events_.clear();
  notifications_.clear();
}

std::string FSTestRecorder::productKey() { return "SOFTWARE\\Fieldgate Test\\Server Test\\Fieldgate"; }

FSTestApp::FSTestApp() : model_(&UFGModelFactory::createModel()) {}

FSTestApp::~FSTestApp() { delete model_; }

void FSTestApp::addPage(const std::string& name, const std::string& html) {
  model_->addPage(name);
  writePage(name, html);
}

bool FSTestApp::store() {
  FSRecordingHandler handler;
  return UFGFileOutput::store(modelPath(), *model_, handler);
}

void FSTestApp::touchModel(int secondsFromNow) const {
  std::filesystem::last_write_time(modelPath(),
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow));
}

std::string fsAppMessage(uint32_t id, ...) {
  va_list args;
  va_start(args, id);
  std::string out;
  UCOStringUtils::vsprintf(out, UFCStringRes::getAppString(id).c_str(), args);
  va_end(args);
  return out;
}

namespace {
class NoContext : public IWBHttpContext {
 public:
  bool sendHeaders(const char*) override { return false; }
  bool write(const char*, int) override { return false; }
  bool setCookie(const char*, const char*, const char*, const char*, const char*, bool) override { return false; }
  void getCookies(IWBVarList&) override {}
  void getParameters(IWBVarList&) override {}
  bool getServerVariable(const char*, IWBString&) override { return false; }
};
}  // namespace

std::string fsUserString(uint32_t id) {
  NoContext context;
  return UFCStringRes::getUserString(context, id);
}
