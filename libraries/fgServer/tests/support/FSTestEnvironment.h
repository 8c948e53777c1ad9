#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FCTestFolder.h"
#include "FCTestRecorder.h"
#include "ICOErrorHandler.h"

class IFGModel;

// A temporary folder that is removed with the object.
class FSTempFolder : public FCTestFolder {
 public:
  FSTempFolder() : FCTestFolder("fgwServer") {}
};

// What a test watches of the server: the event-log records of source "Fieldgate" and the
// notifications, and a registry of its own (HKEY_LOCAL_MACHINE starts empty per object).
class FSTestRecorder : public FCTestRecorder {
 public:
  FSTestRecorder();

  // The product key of the test installation: "SOFTWARE\Fieldgate Test\Server Test\Fieldgate".
  static std::string productKey();

 private:
  FSTempFolder registry_;
};

// An application folder: a model written with the real model writer and page files beside it.
class FSTestApp {
 public:
  FSTestApp();
  ~FSTestApp();
  FSTestApp(const FSTestApp&) = delete;
  FSTestApp& operator=(const FSTestApp&) = delete;

  IFGModel& model() { return *model_; }
  // The page is added to the model, its file "<name>.htm" written with html.
  void addPage(const std::string& name, const std::string& html);
  void writePage(const std::string& name, const std::string& html) const { folder_.writeFile(name + ".htm", html); }
  // Stores the model as "app.fgm" (raising its revision); false with the writer's message.
  bool store();
  // Sets the model file's modification time (seconds from now), so a replaced file is noticed.
  void touchModel(int secondsFromNow) const;
  const std::string& folder() const { return folder_.path(); }
  std::string modelPath() const { return folder_.path() + "app.fgm"; }

 private:
  FSTempFolder folder_;
  IFGModel* model_;
};

// An error handler that keeps every message.
class FSRecordingHandler : public ICOErrorHandler {
 public:
  bool notify(const char* message, Severity severity, ICOErrorContext*) override {
    messages.emplace_back(message);
    severities.push_back(severity);
    return true;
  }
  std::vector<std::string> messages;
  std::vector<Severity> severities;
};

// The text of a numbered application message as the server reports it.
std::string fsAppMessage(uint32_t id, ...);
std::string fsUserString(uint32_t id);
