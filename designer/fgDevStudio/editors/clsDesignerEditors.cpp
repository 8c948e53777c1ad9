#include "editors/clsDesignerEditors.h"

#include "editors/verifier/clsModelVerifier.h"

std::unique_ptr<IModelVerifier> clsDesignerEditors::NewModelVerifier() { return std::make_unique<clsModelVerifier>(); }

void clsDesignerEditors::Install() { SetDesignerEditors(std::make_unique<clsDesignerEditors>()); }
