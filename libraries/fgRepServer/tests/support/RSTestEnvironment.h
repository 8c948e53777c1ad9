#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "FCTestFolder.h"
#include "FCTestRecorder.h"

class RSTestContext;

// A temporary folder that is removed with the object.
class RSTempFolder : public FCTestFolder {
 public:
  RSTempFolder() : FCTestFolder("fgwRepServer") {}
};

// An installation for the report server: a registry of its own with the web content folder
// (and its Fieldgate/Temp), the alias "content", a data directory and a script key, and
// recorders for the event log (source "Fieldgate"), the server's notifications and its
// diagnostic texts.
class RSTestInstallation {
 public:
  static constexpr const char* kScriptKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

  RSTestInstallation();
  ~RSTestInstallation();
  RSTestInstallation(const RSTestInstallation&) = delete;
  RSTestInstallation& operator=(const RSTestInstallation&) = delete;

  // "SOFTWARE\Fieldgate Test\Report Test\Fieldgate".
  static std::string productKey();
  static std::string registryBase();

  const std::string& tempFolder() const { return tempFolder_; }
  std::string dataFolder() const { return data_.path(); }
  const RSTempFolder& files() const { return files_; }

  // A request for the report with the script enciphered under modelPath and signed as the exit
  // page signs it.
  void signedRequest(RSTestContext& context, const std::string& reportPath, const std::string& modelPath,
                     const std::string& script) const;

  std::vector<platform::EventRecord> events();
  std::vector<platform::Notification> notifications();
  std::vector<std::string> notificationTexts();
  std::vector<std::string> debugTexts();
  void clearRecords();

 private:
  RSTempFolder registry_;
  RSTempFolder content_;
  RSTempFolder data_;
  RSTempFolder files_;
  std::string tempFolder_;
  FCTestRecorder records_;
  std::mutex lock_;
  std::vector<std::string> debugTexts_;
};

// The text of a numbered application message as the server shows it.
std::string rsAppMessage(uint32_t id, ...);
std::string rsUserString(uint32_t id);
