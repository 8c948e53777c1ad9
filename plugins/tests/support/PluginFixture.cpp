/*
 * Builds an installation in a temporary folder, loads libraries by path and plays the web server's
 * side of a request. The fixture's constructor makes the folders and points the registry at them
 * through a process-wide environment variable; install() then fills them. For a request, a test
 * sets the public fields and calls ecb(), whose callbacks find the request again through the
 * connection handle and store the reply in it. The block points into the request's strings, so
 * these must stay unchanged while it is in use.
 */
#include "PluginFixture.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

NotificationRecorder::NotificationRecorder() {
  platform::Notifier::setRecorder([this](const platform::Notification& n) {
    std::lock_guard<std::mutex> guard(lock_);
    seen_.push_back(n);
  });
}

// An empty function replaces the callback, which captured this and must not be called once the
// object is gone.
NotificationRecorder::~NotificationRecorder() { platform::Notifier::setRecorder({}); }

std::vector<platform::Notification> NotificationRecorder::seen() {
  std::lock_guard<std::mutex> guard(lock_);
  return seen_;
}

PluginFixture::PluginFixture() {
  // mkdtemp replaces the six X in place, so the pattern has to be a writable string.
  std::string pattern = (fs::temp_directory_path() / "fg_plugins_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
  root_ = pattern + "/";
  programs_ = root_ + "programs/";
  servers_ = root_ + "servers/";
  fs::create_directories(programs_);
  fs::create_directories(servers_);
  setenv("FIELDGATE_REGISTRY_DIR", (root_ + "registry").c_str(), 1);
}

PluginFixture::~PluginFixture() {
  unsetenv("FIELDGATE_REGISTRY_DIR");
  // Passing an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void PluginFixture::install() {
  writeRendition(std::string("[Rendition]\r\nBase Rendition Company=") + kCompany + "\r\nBase Rendition Name=" +
                 kRendition + "\r\n");
  // servers_ ends in a slash; the registry value gets the path without it.
  setPrograms(servers_.substr(0, servers_.size() - 1));
  installProbe();
}

void PluginFixture::writeRendition(const std::string& text) {
  std::ofstream(programs_ + "rendition.cfg", std::ios::binary) << text;
}

void PluginFixture::setPrograms(const std::string& folder, uint32_t type) {
  ASSERT_EQ(platform::Registry::setString(platform::Registry::Hive::LocalMachine, locationsKey(), "Programs", folder,
                                          type),
            platform::Registry::Success);
}

void PluginFixture::installProbe(bool incomplete) {
  const std::string probe = incomplete ? FG_PROBE_SERVER_INCOMPLETE : FG_PROBE_SERVER;
  for (const char* name : {"libfgwServer.so", "libfgwRepServer.so"})
    fs::copy_file(probe, servers_ + name, fs::copy_options::overwrite_existing);
}

std::string PluginFixture::copyPlugin(const std::string& fileName) {
  const std::string target = programs_ + fileName;
  fs::copy_file(std::string(FG_PLUGIN_DIR) + fileName, target, fs::copy_options::overwrite_existing);
  return target;
}

LoadedLibrary::LoadedLibrary(const std::string& path) {
  // RTLD_NOW makes a library with an unresolved function fail here and not at its first call.
  // RTLD_LOCAL keeps its symbols from serving libraries loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) ADD_FAILURE() << dlerror();
}

LoadedLibrary::~LoadedLibrary() { unload(); }

void LoadedLibrary::unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

void* LoadedLibrary::rawSymbol(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

bool isLoaded(const std::string& path) {
  // RTLD_NOLOAD finds the library only if it is already in the process, but still adds a
  // reference, which dlclose gives back.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

int probeShutDownCount(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return -1;
  auto count = reinterpret_cast<int (*)()>(dlsym(handle, "probe_shutDownCount"));
  const int result = count != nullptr ? count() : -1;
  dlclose(handle);
  return result;
}

platform::isapi::ExtensionControlBlock& FakeIsapiRequest::ecb() {
  ecb_ = {};
  ecb_.connection = this;
  ecb_.method = method.c_str();
  ecb_.queryString = query.c_str();
  ecb_.contentType = contentType.c_str();
  ecb_.totalBytes = static_cast<uint32_t>(body.size());
  // With a body of 10 bytes and available at 4, the block announces 10 in total and 4 at hand, and
  // readClient continues from byte 4.
  ecb_.availableBytes = static_cast<uint32_t>(std::min(available, body.size()));
  ecb_.availableData = reinterpret_cast<const uint8_t*>(body.data());
  readPosition_ = ecb_.availableBytes;
  ecb_.getServerVariable = &getVariable;
  ecb_.writeClient = &writeClient;
  ecb_.readClient = &readClient;
  ecb_.serverSupportFunction = &serverSupport;
  return ecb_;
}

uint32_t FakeIsapiRequest::getVariable(platform::isapi::ConnectionHandle connection, const char* name, char* buffer,
                                       uint32_t* size) {
  auto* self = static_cast<FakeIsapiRequest*>(connection);
  const auto found = self->variables.find(name);
  if (found == self->variables.end()) return platform::isapi::ERROR_INVALID_INDEX;
  const uint32_t needed = static_cast<uint32_t>(found->second.size() + 1);
  // A null buffer or one too small gets the needed size, terminator included: the value "GET" asks
  // for 4.
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return platform::isapi::ERROR_INSUFFICIENT_BUFFER;
  }
  std::memcpy(buffer, found->second.c_str(), needed);
  *size = needed;
  return platform::isapi::ERROR_SUCCESS;
}

uint32_t FakeIsapiRequest::writeClient(platform::isapi::ConnectionHandle connection, const void* data, uint32_t* size) {
  auto* self = static_cast<FakeIsapiRequest*>(connection);
  // Takes at most 7 bytes a call, so that callers must repeat.
  const uint32_t count = std::min<uint32_t>(*size, 7);
  // 20 bytes take three calls, of 7, 7 and 6.
  self->written.append(static_cast<const char*>(data), count);
  *size = count;
  return platform::isapi::ERROR_SUCCESS;
}

uint32_t FakeIsapiRequest::readClient(platform::isapi::ConnectionHandle connection, void* buffer, uint32_t* size) {
  auto* self = static_cast<FakeIsapiRequest*>(connection);
  ++self->reads;
  if (self->failReads) return platform::isapi::ERROR_NO_DATA;
  // The smallest of the caller's room, the chunk limit and the rest of the body. With 6 bytes left
  // and a readChunk of 4, ample room gives 4, then 2, then 0; the end of the body is thus a
  // success with no bytes.
  const size_t count = std::min({static_cast<size_t>(*size), self->readChunk, self->body.size() - self->readPosition_});
  std::memcpy(buffer, self->body.data() + self->readPosition_, count);
  self->readPosition_ += count;
  *size = static_cast<uint32_t>(count);
  return platform::isapi::ERROR_SUCCESS;
}

uint32_t FakeIsapiRequest::serverSupport(platform::isapi::ConnectionHandle connection, uint32_t request,
                                         const char* statusText, const char* headerData) {
  auto* self = static_cast<FakeIsapiRequest*>(connection);
  // Only the header request without a separate status text is accepted; a refused call changes
  // neither headerCalls nor headerBlock.
  if (request != platform::isapi::HSE_REQ_SEND_RESPONSE_HEADER || statusText != nullptr)
    return platform::isapi::ERROR_INVALID_PARAMETER;
  ++self->headerCalls;
  self->headerBlock = headerData != nullptr ? headerData : "";
  return platform::isapi::ERROR_SUCCESS;
}
