#include "editors/clsDesignerEditors.h"

#include "editors/IEditorsApplication.h"
#include "editors/dynamos/frmDynamoManager.h"
#include "editors/dynamos/modDynamoEditors.h"
#include "editors/pages/frmPageProperties.h"
#include "editors/scripts/frmScriptManager.h"
#include "editors/verifier/clsModelVerifier.h"
#include "editors/verifier/frmAppVerify.h"
#include "forms/frmError.h"

clsDesignerEditors::~clsDesignerEditors() { delete dynamoManager_.data(); }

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

int32_t clsDesignerEditors::AppVerifyDisplay(QWidget* parent, IModelVerifier& verifier, bool saving) {
  if (!application_) return MissingDesignerEditors::AppVerifyDisplay(parent, verifier, saving);
  return frmAppVerify::Display(parent, verifier, saving, *application_);
}

bool clsDesignerEditors::AppVerifyIsLoaded() const { return frmAppVerify::Loaded() != nullptr; }

int16_t clsDesignerEditors::PagePropertiesDisplay(QWidget* parent, const std::string& pageName) {
  if (!application_) return MissingDesignerEditors::PagePropertiesDisplay(parent, pageName);
  return static_cast<int16_t>(frmPageProperties::Display(parent, pageName, *application_));
}

void clsDesignerEditors::DynamoManagerDisplay(QWidget* parent) {
  if (!dynamoManager_) {
    IEditorsApplication* application = application_ ? application_.get() : EditorsApplication();
    if (application == nullptr) {
      MissingDesignerEditors::DynamoManagerDisplay(parent);
      return;
    }
    try {
      dynamoManager_ = new frmDynamoManager(*application);
    } catch (const std::exception& e) {
      frmError::Display(1, 1024, e.what());
      return;
    }
  }
  dynamoManager_->Display(parent);
}

bool clsDesignerEditors::DynamoManagerIsLoaded() const { return !dynamoManager_.isNull(); }

void clsDesignerEditors::DynamoManagerUnload() {
  if (dynamoManager_) dynamoManager_->close();
}

void clsDesignerEditors::Install(std::shared_ptr<IEditorsApplication> application) {
  if (application) SetEditorsApplication(application.get());
  modDynamoEditors::Connect();
  SetDesignerEditors(std::make_unique<clsDesignerEditors>(std::move(application)));
}
