#include "FSTestEnvironment.h"

#include <stdlib.h>

#include <cstdarg>
#include <filesystem>

#include "FCTestMessages.h"
#include "IFGModel.h"
#include "UFGFileOutput.h"
#include "UFGModelFactory.h"

FSTestRecorder::FSTestRecorder() { setenv("FIELDGATE_REGISTRY_DIR", registry_.path().c_str(), 1); }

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
  std::string out = fcAppMessageV(id, args);
  va_end(args);
  return out;
}

std::string fsUserString(uint32_t id) { return fcUserString(id); }
