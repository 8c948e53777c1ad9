#pragma once
// The designer's editors as the shell calls them. The windows reach the shell's application
// object through the interface the shell installs them with; without one, and for the tool
// windows not yet built, they still report themselves missing.
#include <memory>

#include <QPointer>

#include "editors/IEditorsApplication.h"
#include "shell/IDesignerEditors.h"

#include "editors/dynamos/frmDynamoManager.h"

class clsDesignerEditors final : public MissingDesignerEditors {
 public:
  explicit clsDesignerEditors(std::shared_ptr<IEditorsApplication> application = nullptr)
      : application_(std::move(application)) {}
  ~clsDesignerEditors() override;

  // A new clsModelVerifier.
  std::unique_ptr<IModelVerifier> NewModelVerifier() override;
  int32_t AppVerifyDisplay(QWidget* parent, IModelVerifier& verifier, bool saving) override;
  bool AppVerifyIsLoaded() const override;
  int16_t PagePropertiesDisplay(QWidget* parent, const std::string& pageName) override;

  // frmScriptManager.
  void ScriptManagerDisplay(QWidget* parent) override;
  bool ScriptManagerIsLoaded() const override;
  void ScriptManagerUnload() override;

  // The Dynamo Manager over the application object of the editors (EditorsApplication).
  void DynamoManagerDisplay(QWidget* parent) override;
  bool DynamoManagerIsLoaded() const override;
  void DynamoManagerUnload() override;
  frmDynamoManager* dynamoManager() const { return dynamoManager_.data(); }

  // Installs a new set as the shell's editors (SetDesignerEditors); their windows reach the
  // application object given (EditorsApplication).
  static void Install(std::shared_ptr<IEditorsApplication> application = nullptr);

 private:
  std::shared_ptr<IEditorsApplication> application_;
  QPointer<frmDynamoManager> dynamoManager_;
};
