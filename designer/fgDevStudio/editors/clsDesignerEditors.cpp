#include "editors/clsDesignerEditors.h"

#include "editors/scripts/frmScriptManager.h"
#include "editors/verifier/clsModelVerifier.h"

std::unique_ptr<IModelVerifier> clsDesignerEditors::NewModelVerifier() { return std::make_unique<clsModelVerifier>(); }

void clsDesignerEditors::ScriptManagerDisplay(QWidget* parent) {
  if (application_ == nullptr) {
    MissingDesignerEditors::ScriptManagerDisplay(parent);
    return;
  }
  frmScriptManager::Display(parent, *application_);
}

bool clsDesignerEditors::ScriptManagerIsLoaded() const { return frmScriptManager::Loaded() != nullptr; }

void clsDesignerEditors::ScriptManagerUnload() { frmScriptManager::Unload(); }

void clsDesignerEditors::Install(IEditorsApplication* application) {
  SetDesignerEditors(std::make_unique<clsDesignerEditors>(application));
}
