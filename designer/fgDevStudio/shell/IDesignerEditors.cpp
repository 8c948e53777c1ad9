#include "shell/IDesignerEditors.h"

#include "forms/frmError.h"

namespace {

// The results window's answer for "Cancel"; 1 would mean "Save".
constexpr int32_t kCancelled = 2;

void reportMissing(const std::string& editor) {
  frmError::Display(1, 1024, "The " + editor + " is not part of this designer.");
}

class MissingVerifier final : public IModelVerifier {
 public:
  void IgnoreWarnings(bool) override {}
  bool Verify(IFAModel*, const std::string&) override {
    reportMissing("application verifier");
    return false;
  }
};

std::unique_ptr<IDesignerEditors>& installed() {
  static std::unique_ptr<IDesignerEditors> editors = std::make_unique<MissingDesignerEditors>();
  return editors;
}

}  // namespace

std::unique_ptr<IModelVerifier> MissingDesignerEditors::NewModelVerifier() { return std::make_unique<MissingVerifier>(); }

int32_t MissingDesignerEditors::AppVerifyDisplay(QWidget*, IModelVerifier&, bool) {
  reportMissing("verification results window");
  return kCancelled;
}

int16_t MissingDesignerEditors::PagePropertiesDisplay(QWidget*, const std::string&) {
  reportMissing("page properties dialog");
  return 0;
}

void MissingDesignerEditors::DynamoManagerDisplay(QWidget*) { reportMissing("Dynamo Manager"); }

void MissingDesignerEditors::ScriptManagerDisplay(QWidget*) { reportMissing("Script Manager"); }

IDesignerEditors& DesignerEditors() { return *installed(); }

// The editors held before are destroyed here, so a reference taken earlier from DesignerEditors
// must not be used afterwards.
void SetDesignerEditors(std::unique_ptr<IDesignerEditors> editors) {
  installed() = editors ? std::move(editors) : std::make_unique<MissingDesignerEditors>();
}
