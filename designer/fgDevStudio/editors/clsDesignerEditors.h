#pragma once
// The designer's editors as the shell calls them; the windows and dialogs not yet built still
// report themselves missing.
#include <memory>

#include "shell/IDesignerEditors.h"

class clsDesignerEditors final : public MissingDesignerEditors {
 public:
  // A new clsModelVerifier.
  std::unique_ptr<IModelVerifier> NewModelVerifier() override;

  // Installs a new set as the shell's editors (SetDesignerEditors).
  static void Install();
};
