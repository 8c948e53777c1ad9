/*
 * Routes the shell's calls for editor windows to the window classes and falls back to the base
 * class's answer when there is no application object to work on. Install publishes the application
 * object, connects the static hooks and then hands the shell a new set that shares ownership of
 * that object. The Dynamo Manager window is held here through a guarded pointer, while the Script
 * Manager and verifier windows are asked for through their own classes.
 */
#include "editors/clsDesignerEditors.h"

#include "FGAUTOUTILITYLib.h"
#include "editors/IEditorsApplication.h"
#include "editors/conditions/frmConditionDialogs.h"
#include "editors/dynamos/frmDynamoManager.h"
#include "editors/dynamos/modDynamoEditors.h"
#include "editors/pages/frmPageProperties.h"
#include "editors/scripts/frmScriptManager.h"
#include "editors/verifier/clsModelVerifier.h"
#include "editors/verifier/frmAppVerify.h"
#include "forms/frmError.h"
#include "platform/com/bstr.h"
#include "shell/IMainWindow.h"
#include "shell/modAutomation.h"
#include "shell/modGlobal.h"

namespace {

// The Script Manager's condition cell, the help of its errors and the main toolbar's Script
// Manager button, which shows whether the window is open.
void ConnectScriptManager() {
  // The application object is looked up on each call, not captured, so the dialog works on the one
  // set at that moment; without one the answer is 2.
  frmScriptManager::SetConditionDialog([](QWidget* parent, IFAExpression& condition) -> int32_t {
    IEditorsApplication* application = EditorsApplication();
    if (application == nullptr) return 2;
    return frmScriptBlockCondition::Display(parent, &condition, *application);
  });
  frmScriptManager::SetErrorHelp([](int32_t command, int32_t context, const std::string& window) {
    BSTR name = platform::toBstr(window);
    VARIANT_BOOL shown = VARIANT_FALSE;
    const HRESULT result = modGlobal::gComDlg().ShowHelp(command, context, name, &shown);
    // Freed before Check, because Check throws on a failed result and the string would then leak.
    SysFreeString(name);
    modAutomation::Check(result);
  });
  frmScriptManager::SetClosedHandler([] {
    if (IMainWindow* window = modGlobal::MainWindow(); window != nullptr) window->tlbMain_ButtonValue(13, 0);
  });
}

}  // namespace

// A QPointer does not own its window, so the window is deleted here; if it is already gone the
// pointer is null and the delete does nothing.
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
  // The pointer turns null by itself when the window is destroyed, so the next call builds a new
  // one. The object given at construction comes first, the globally set one second.
  if (!dynamoManager_) {
    IEditorsApplication* application = application_ ? application_.get() : EditorsApplication();
    if (application == nullptr) {
      MissingDesignerEditors::DynamoManagerDisplay(parent);
      return;
    }
    try {
      dynamoManager_ = new frmDynamoManager(*application);
    } catch (const std::exception& e) {
      // When the constructor throws, the assignment never happens: the pointer stays null and a
      // later call tries again.
      frmError::Display(1, 1024, e.what());
      return;
    }
  }
  dynamoManager_->Display(parent);
}

bool clsDesignerEditors::DynamoManagerIsLoaded() const { return !dynamoManager_.isNull(); }

// Closing alone does not clear the pointer; DynamoManagerIsLoaded answers true until the window
// object is destroyed.
void clsDesignerEditors::DynamoManagerUnload() {
  if (dynamoManager_) dynamoManager_->close();
}

void clsDesignerEditors::Install(std::shared_ptr<IEditorsApplication> application) {
  // The raw pointer is taken before the move in the last statement empties the shared one; the new
  // set then keeps the object alive.
  if (application) SetEditorsApplication(application.get());
  ConnectScriptManager();
  modDynamoEditors::Connect();
  SetDesignerEditors(std::make_unique<clsDesignerEditors>(std::move(application)));
}
