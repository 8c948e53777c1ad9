#include "editors/clsDesignerEditors.h"

#include "editors/IEditorsApplication.h"
#include "editors/dynamos/frmDynamoManager.h"
#include "editors/verifier/clsModelVerifier.h"
#include "forms/frmError.h"

clsDesignerEditors::~clsDesignerEditors() { delete dynamoManager_.data(); }

std::unique_ptr<IModelVerifier> clsDesignerEditors::NewModelVerifier() { return std::make_unique<clsModelVerifier>(); }

void clsDesignerEditors::DynamoManagerDisplay(QWidget* parent) {
  if (!dynamoManager_) {
    IEditorsApplication* application = EditorsApplication();
    if (application == nullptr) {
      frmError::Display(1, 1024, "The application object is missing.");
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

void clsDesignerEditors::Install() { SetDesignerEditors(std::make_unique<clsDesignerEditors>()); }
