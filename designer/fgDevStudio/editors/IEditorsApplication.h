#pragma once
// What the editors use of the shell's application object (Application): the open model, its
// folder, the page selected in the workspace, the settings, the page and link changes that reach
// both the model and the workspace graph, and the naming of new dynamos. The shell hands its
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
  virtual clsSettings& Settings() = 0;
  // True at once for equal names (exact compare). Otherwise checks the new name, renames the
  // page's HTML file, the page in the model and in the graph; on failure it has shown its own
  // message and answers false.
  virtual bool RenamePage(const std::string& oldPageName, const std::string& newPageName, bool refreshView) = 0;
  // The new link, added after the page's other links, with an edge of that label in the graph;
  // null (traced) on failure, for example when the link exists.
  virtual platform::ComPtr<IFALink> AddLink(const std::string& fromPage, const std::string& toPage,
                                            const std::string& label, bool refreshView) = 0;
  // Every link from the page, out of the model and the graph; failures are traced and swallowed.
  virtual void RemoveLinksFrom(const std::string& fromPage, bool refreshView) = 0;
  // sName when no dynamo of the open model has it (letter case ignored), else the base (sName,
  // or string 5608 when empty) followed by the smallest free decimal number from 1.
  virtual std::string UniqueDynamoName(const std::string& sName) = 0;
};

// The application object the editors' windows reach; null until the shell sets it.
IEditorsApplication* EditorsApplication();
void SetEditorsApplication(IEditorsApplication* application);
