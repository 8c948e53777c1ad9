/*
 * Checks who answers calls to the designer's editors, depending on what SetDesignerEditors last
 * put in place. With null set, DesignerEditors still returns a usable object, whose calls report
 * through the error dialog and return failing values. With an implementation set, the calls reach
 * it and no dialog appears. The fixture sets null around each test, and every expected dialog
 * needs its handler queued by expectDialog before the call that raises it.
 */
#include "shell/IDesignerEditors.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextEdit>

#include "designer_fixture.h"
#include "forms/frmError.h"

namespace {

// Until the editors are installed, every call says so in the error dialog and none succeeds.
class MissingEditors : public designertest::ScriptedUser {
 protected:
  void SetUp() override {
    ScriptedUser::SetUp();
    SetDesignerEditors(nullptr);
  }
  void TearDown() override {
    // Also removes an editor object left by a test that stopped early, before the next test
    // starts.
    SetDesignerEditors(nullptr);
    ScriptedUser::TearDown();
  }
  // The details of the next error dialog.
  void expectDialog() {
    // The handler keeps a pointer to the fixture and copies both texts while the dialog still
    // exists, so they can be compared after it has closed.
    user_->formActions.push_back([this](QDialog& form) {
      // The cast is to a reference, so a form of another type throws std::bad_cast instead of
      // being read as an error dialog.
      auto& error = dynamic_cast<frmError&>(form);
      details_.push_back(error.rtfDetails->toPlainText().toStdString());
      messages_.push_back(error.lblError->text().toStdString());
    });
  }
  std::vector<std::string> details_, messages_;
};

TEST_F(MissingEditors, EachCallReportsTheMissingEditorAndFails) {
  // Six dialogs: one for the verifier, two for AppVerifyDisplay and one each for the page
  // properties, Dynamo Manager and Script Manager. The IsLoaded and Unload calls add none.
  for (int i = 0; i < 6; ++i) expectDialog();
  IDesignerEditors& editors = DesignerEditors();
  std::unique_ptr<IModelVerifier> verifier = editors.NewModelVerifier();
  ASSERT_TRUE(verifier);
  verifier->IgnoreWarnings(true);
  EXPECT_FALSE(verifier->Verify(nullptr, "/apps/demo"));
  EXPECT_EQ(editors.AppVerifyDisplay(nullptr, *verifier, true), 2) << "a save is cancelled";
  EXPECT_EQ(editors.AppVerifyDisplay(nullptr, *verifier, false), 2);
  EXPECT_EQ(editors.PagePropertiesDisplay(nullptr, "EntryPage"), 0);
  editors.DynamoManagerDisplay(nullptr);
  editors.ScriptManagerDisplay(nullptr);
  EXPECT_FALSE(editors.AppVerifyIsLoaded());
  EXPECT_FALSE(editors.DynamoManagerIsLoaded());
  EXPECT_FALSE(editors.ScriptManagerIsLoaded());
  editors.DynamoManagerUnload();
  editors.ScriptManagerUnload();

  EXPECT_EQ(user_->forms.size(), 6u);
  EXPECT_EQ(messages_, std::vector<std::string>(6, "Unknown error occurred."));
  EXPECT_EQ(details_, (std::vector<std::string>{
                          "The application verifier is not part of this designer.",
                          "The verification results window is not part of this designer.",
                          "The verification results window is not part of this designer.",
                          "The page properties dialog is not part of this designer.",
                          "The Dynamo Manager is not part of this designer.",
                          "The Script Manager is not part of this designer.",
                      }));
}

class RecordingEditors final : public IDesignerEditors {
 public:
  explicit RecordingEditors(std::vector<std::string>& calls) : calls_(calls) {}
  std::unique_ptr<IModelVerifier> NewModelVerifier() override { return nullptr; }
  int32_t AppVerifyDisplay(QWidget*, IModelVerifier&, bool) override { return 1; }
  bool AppVerifyIsLoaded() const override { return false; }
  int16_t PagePropertiesDisplay(QWidget*, const std::string& page) override {
    calls_.push_back("properties " + page);
    return 1;
  }
  void DynamoManagerDisplay(QWidget*) override { calls_.push_back("dynamos"); }
  // Differs from the false given when no editors are installed, so the test can tell which object
  // answered.
  bool DynamoManagerIsLoaded() const override { return true; }
  void DynamoManagerUnload() override {}
  void ScriptManagerDisplay(QWidget*) override {}
  bool ScriptManagerIsLoaded() const override { return false; }
  void ScriptManagerUnload() override {}

 private:
  // Refers to the test's own vector, which must outlive the calls made here and can still be read
  // after this object is removed.
  std::vector<std::string>& calls_;
};

TEST_F(MissingEditors, InstalledEditorsTakeTheCallsUntilRemoved) {
  std::vector<std::string> calls;
  SetDesignerEditors(std::make_unique<RecordingEditors>(calls));
  EXPECT_EQ(DesignerEditors().PagePropertiesDisplay(nullptr, "Orders"), 1);
  DesignerEditors().DynamoManagerDisplay(nullptr);
  EXPECT_TRUE(DesignerEditors().DynamoManagerIsLoaded());
  EXPECT_EQ(calls, (std::vector<std::string>{"properties Orders", "dynamos"}));
  EXPECT_TRUE(user_->forms.empty());

  SetDesignerEditors(nullptr);
  expectDialog();
  DesignerEditors().DynamoManagerDisplay(nullptr);
  // Still the two earlier entries: the call after removal went to the dialog, not to the recorder.
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(user_->forms.size(), 1u);
}

}  // namespace
