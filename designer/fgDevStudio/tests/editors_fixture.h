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
#include "editors/IEditorsApplication.h"
#include "modelservers_fixture.h"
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

// The shell's application object as far as the editors use it, over a real model; the graph's
// part of each change is left out. It records the page and link changes it was asked for.
class ShellStandIn final : public IEditorsApplication {
 public:
  ShellStandIn(IFAModel* model, std::string folder) : folder_(std::move(folder)) {
    model->AddRef();
    model_ = ComPtr<IFAModel>(model);
  }
  ComPtr<IFAModel> Model() override { return model_; }
  std::string ModelFolder() override { return folder_; }
  ComPtr<IFAPage> SelectedPage() override { return selected.empty() ? ComPtr<IFAPage>() : page(selected); }
  clsSettings& Settings() override { return settings_; }
  bool RenamePage(const std::string& oldName, const std::string& newName, bool) override {
    calls.push_back("rename " + oldName + " " + newName);
    if (oldName == newName) return true;
    namespace mb = platform::msgbox;
    const auto refuse = [](const std::string& text) {
      mb::messageBox({0, text, modResources::LoadResString(1036), mb::MB_OK | mb::MB_ICONERROR});
      return false;
    };
    if (newName.empty() || newName.find(' ') != std::string::npos)
      return refuse(modUtility::FormatResString(1034, newName));
    if (page(newName)) return refuse(modUtility::FormatResString(1035, newName));
    if (!page(oldName)) return refuse(modUtility::FormatResString(1037, oldName));
    std::error_code ignored;
    std::filesystem::rename(std::filesystem::path(folder_) / (oldName + ".htm"),
                            std::filesystem::path(folder_) / (newName + ".htm"), ignored);
    if (FAILED(model_->RenamePage(Bstr(oldName), Bstr(newName))))
      return refuse(modUtility::FormatResString(1039, oldName, newName));
    return true;
  }
  ComPtr<IFALink> AddLink(const std::string& from, const std::string& to, const std::string&, bool) override {
    calls.push_back("add " + from + " " + to);
    ComPtr<IFALink> link;
    ComPtr<IFALinkCollection> links;
    EXPECT_EQ(model_->get_Links(links.put()), S_OK);
    const bool refused = refuseOnce.erase(to) != 0;
    if (refused || FAILED(links->Add(Bstr(from), Bstr(to), link.put()))) {
      modDebug::DebugTrace("AddLink failed: " + from + " " + to);
      link.reset();
    }
    return link;
  }
  void RemoveLinksFrom(const std::string& from, bool) override {
    calls.push_back("remove " + from);
    if (FAILED(model_->RemoveLinksFrom(Bstr(from)))) modDebug::DebugTrace("RemoveLinksFrom failed: " + from);
  }

  std::string selected;
  // Targets whose next AddLink fails.
  std::set<std::string> refuseOnce;
  std::vector<std::string> calls;

 private:
  ComPtr<IFAPage> page(const std::string& name) {
    ComPtr<IFAPageCollection> pages;
    EXPECT_EQ(model_->get_Pages(pages.put()), S_OK);
    ComPtr<IFAPage> found;
    EXPECT_EQ(pages->Item(Bstr(name), found.put()), S_OK);
    return found;
  }

  ComPtr<IFAModel> model_;
  std::string folder_;
  clsSettings settings_;
};

// The servers registered for the test, the user's hive in the test's folder and the user scripted.
class EditorsTest : public modeltest::ModelServers {
 protected:
  explicit EditorsTest(const std::string& prefix) : ModelServers(prefix) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ModelServers::SetUp());
    ASSERT_EQ(platform::comtest::regsvr(FG_AUTOHTMLDOCMODEL_SERVER, ""), 0);
    platform::Module subclasser;
    ASSERT_TRUE(subclasser.open(FG_SUBCLASSER_LIBRARY)) << subclasser.error();
    auto registerServer = reinterpret_cast<DllRegisterServerFunction>(subclasser.symbol("DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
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
