#pragma once
// The designer's editors as the shell calls them; the windows and dialogs not yet built still
// report themselves missing.
#include <memory>

#include "editors/IEditorsApplication.h"
#include "shell/IDesignerEditors.h"

class clsDesignerEditors final : public MissingDesignerEditors {
 public:
  // The editors reach the shell's application object through application; without one the
  // windows that need it report themselves missing.
  explicit clsDesignerEditors(IEditorsApplication* application = nullptr) : application_(application) {}

  // A new clsModelVerifier.
  std::unique_ptr<IModelVerifier> NewModelVerifier() override;

  // frmScriptManager.
  void ScriptManagerDisplay(QWidget* parent) override;
  bool ScriptManagerIsLoaded() const override;
  void ScriptManagerUnload() override;

  // Installs a new set as the shell's editors (SetDesignerEditors).
  static void Install(IEditorsApplication* application = nullptr);

 private:
  IEditorsApplication* application_;
};
