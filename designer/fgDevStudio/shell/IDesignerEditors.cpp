#include "shell/IDesignerEditors.h"

#include "forms/frmError.h"

namespace {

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

// A designer built without its editors: every call fails visibly.
class MissingEditors final : public IDesignerEditors {
 public:
  std::unique_ptr<IModelVerifier> NewModelVerifier() override { return std::make_unique<MissingVerifier>(); }
  int32_t AppVerifyDisplay(QWidget*, IModelVerifier&, bool) override {
    reportMissing("verification results window");
    return kCancelled;
  }
  bool AppVerifyIsLoaded() const override { return false; }
  int16_t PagePropertiesDisplay(QWidget*, const std::string&) override {
    reportMissing("page properties dialog");
    return 0;
  }
  void DynamoManagerDisplay(QWidget*) override { reportMissing("Dynamo Manager"); }
  bool DynamoManagerIsLoaded() const override { return false; }
  void DynamoManagerUnload() override {}
  void ScriptManagerDisplay(QWidget*) override { reportMissing("Script Manager"); }
  bool ScriptManagerIsLoaded() const override { return false; }
  void ScriptManagerUnload() override {}
};

std::unique_ptr<IDesignerEditors>& installed() {
  static std::unique_ptr<IDesignerEditors> editors = std::make_unique<MissingEditors>();
  return editors;
}

}  // namespace

IDesignerEditors& DesignerEditors() { return *installed(); }

void SetDesignerEditors(std::unique_ptr<IDesignerEditors> editors) {
  installed() = editors ? std::move(editors) : std::make_unique<MissingEditors>();
}
