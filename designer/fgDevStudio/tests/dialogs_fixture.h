#pragma once
// What the dialogs' tests share: the shell's scratch registry with a fresh user hive per test,
// scripted message boxes and modal forms, scripted common dialogs behind the utility server's
// common-dialog object, the model server for the tests that need a model, and screenshots.
#include <QWidget>
#include <memory>
#include <string>

#include "ShellTestSupport.h"
#include "designer_fixture.h"
#include "platform/dialogs.h"
#include "platform/qtapplication.h"

namespace dialogtest {

class DialogTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(shelltest::ShellTest::SetUp());
    platform::msgbox::setBackend(user_);
    platform::dialogs::setBackend(dialogs_);
  }
  void TearDown() override {
    platform::dialogs::setBackend(nullptr);
    platform::msgbox::setBackend(nullptr);
    shelltest::ShellTest::TearDown();
  }
  // The model server beside the utility server in the scratch registry.
  static void registerModelServer() {
    static const int status = platform::comtest::regsvr(FG_AUTOMODEL_SERVER, "");
    ASSERT_EQ(status, 0);
  }
  static void shoot(QWidget& form, const std::string& name) {
    platform::test::processEvents();
    EXPECT_TRUE(form.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/" + name)));
  }

  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user_ =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
  std::shared_ptr<platform::dialogs::ScriptedDialogs> dialogs_ =
      std::make_shared<platform::dialogs::ScriptedDialogs>();
};

// The form a scripted action was given, as its own class.
template <class Form>
Form& as(QDialog& form) {
  auto* own = dynamic_cast<Form*>(&form);
  if (own == nullptr) throw std::runtime_error("the modal form is a " + form.objectName().toStdString());
  return *own;
}

}  // namespace dialogtest
