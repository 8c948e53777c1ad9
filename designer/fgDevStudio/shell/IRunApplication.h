#pragma once
// What a test run uses of the shell's application object (Application): the open model and its
// file, whether it has unsaved changes, its save, and the settings. Application implements it
// and hands itself to modTestRun::ToolsRun; tests give a stand-in.
#include <string>

#include "FGAUTOMODELLib.h"
#include "platform/com/comptr.h"

class clsSettings;

class IRunApplication {
 public:
  virtual ~IRunApplication() = default;
  // The open model; never null.
  virtual platform::ComPtr<IFAModel> Model() = 0;
  virtual std::string ModelFilePath() = 0;
  // The folder of the model file.
  virtual std::string ModelFolder() = 0;
  virtual bool Modified() = 0;
  // Verifies and saves the application; false when it was not saved (a failure, or the user
  // stopped it in the verification dialog).
  virtual bool FileSave() = 0;
  virtual clsSettings& Settings() = 0;
};
