#pragma once
// What the editors use of the shell's application object (Application): the open model, its
// file and folder, the page selected in the workspace and the settings. The shell hands its
// application object to the editors through this interface; tests give a stand-in.
#include <string>

#include "FGAUTOMODELLib.h"
#include "platform/com/comptr.h"

class clsSettings;

class IEditorsApplication {
 public:
  virtual ~IEditorsApplication() = default;
  // The open model; a new empty model when none is open, never null.
  virtual platform::ComPtr<IFAModel> Model() = 0;
  // The full path of the open model file; empty when none is open.
  virtual std::string ModelFilePath() = 0;
  // True when a model file is open (its path is not empty).
  virtual bool IsModelOpen() = 0;
  // The folder of the open model file.
  virtual std::string ModelFolder() = 0;
  // The page of the node selected in the workspace graph; null when none is selected.
  virtual platform::ComPtr<IFAPage> SelectedPage() = 0;
  // The shell's settings object.
  virtual clsSettings& Settings() = 0;
};
