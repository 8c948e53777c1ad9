#pragma once
// What the editors use of the shell's application object (Application): the open model, its
// folder, the page selected in the workspace, the settings and the dynamo names. The shell hands
// its application object to the editors through this interface; tests give a stand-in.
#include <string>

#include "FGAUTOMODELLib.h"
#include "platform/com/comptr.h"

class clsSettings;

class IEditorsApplication {
 public:
  virtual ~IEditorsApplication() = default;
  // The open model; a new empty model when none is open, never null.
  virtual platform::ComPtr<IFAModel> Model() = 0;
  // The folder of the open model file.
  virtual std::string ModelFolder() = 0;
  // The page of the node selected in the workspace graph; null when none is selected.
  virtual platform::ComPtr<IFAPage> SelectedPage() = 0;
  // True while a model file is open.
  virtual bool IsModelOpen() = 0;
  virtual clsSettings& Settings() = 0;
  // sName when no dynamo has it (letter case ignored), else the base (sName, or string 5608 when
  // empty) followed by the smallest free number from 1.
  virtual std::string UniqueDynamoName(const std::string& sName) = 0;
};

// The application object the editors' windows reach; null until the shell sets it.
IEditorsApplication* EditorsApplication();
void SetEditorsApplication(IEditorsApplication* application);
