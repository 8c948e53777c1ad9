#pragma once
// The editors' dialogs against the real model, utility, HTML form model and subclassing servers
// in a registry of the test's own, with the user's settings in a scratch hive, scripted message
// boxes and modal forms, and a stand-in of the shell's application object over the real model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "designer_fixture.h"
#include "editors_application_fixture.h"
#include "modelservers_fixture.h"
#include "subclasser_fixture.h"
#include "platform/com/activation.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/qtapplication.h"
#include "shell/clsSettings.h"
#include "shell/modDebug.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

namespace editorstest {

using modeltest::Bstr;
using platform::ComPtr;

using ShellStandIn = modeltest::EditorsApplicationStandIn;

// The servers registered for the test, the user's hive in the test's folder and the user scripted.
class EditorsTest : public modeltest::ModelServers {
 protected:
  explicit EditorsTest(const std::string& prefix) : ModelServers(prefix) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ModelServers::SetUp());
    ASSERT_EQ(platform::comtest::regsvr(FG_AUTOHTMLDOCMODEL_SERVER, ""), 0);
    ASSERT_NO_FATAL_FAILURE(RegisterSubclasser());
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    platform::msgbox::setBackend(user_);
  }
  void TearDown() override {
    platform::msgbox::setBackend(nullptr);
    // Forms unloaded during the test go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ModelServers::TearDown();
    unsetenv("XDG_CONFIG_HOME");
  }

  // The text of every message box asked so far.
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : user_->boxes) texts.push_back(box.text);
    return texts;
  }
  void saveScreenshot(QWidget& form, const std::string& name) const {
    form.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/" + name + ".png"));
  }

  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user_ =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
};

}  // namespace editorstest
