#pragma once
// The designer's editors as the shell calls them; the windows and dialogs not yet built still
// report themselves missing.
#include <memory>

#include <QPointer>

#include "shell/IDesignerEditors.h"

#include "editors/dynamos/frmDynamoManager.h"

class clsDesignerEditors final : public MissingDesignerEditors {
 public:
  ~clsDesignerEditors() override;
  // A new clsModelVerifier.
  std::unique_ptr<IModelVerifier> NewModelVerifier() override;

  // The Dynamo Manager over the application object of the editors (EditorsApplication).
  void DynamoManagerDisplay(QWidget* parent) override;
  bool DynamoManagerIsLoaded() const override;
  void DynamoManagerUnload() override;
  frmDynamoManager* dynamoManager() const { return dynamoManager_.data(); }

  // Installs a new set as the shell's editors (SetDesignerEditors).
  static void Install();

 private:
  QPointer<frmDynamoManager> dynamoManager_;
};
