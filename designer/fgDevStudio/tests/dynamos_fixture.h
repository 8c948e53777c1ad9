#pragma once
// The dynamo editors' tests: the model, utility and subclassing servers in a registry of the
// test's own, a user hive per test, scripted message boxes and forms, and a stand-in for the
// application object over a real model.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "FGAUTOMODELLib.h"
#include "designer_fixture.h"
#include "editors/IEditorsApplication.h"
#include "editors/modPopupMenu.h"
#include "platform/com/clienttest.h"
#include "platform/msgbox.h"
#include "platform/qtapplication.h"
#include "platform/xvfb.h"
#include "shell/clsSettings.h"
#include "shell/modAutomation.h"
#include "shell/modCF.h"

namespace dynamotest {

using platform::ComPtr;
using platform::comtest::Bstr;

inline const std::string kRuntime = platform::test::useScratchRuntimeFolder();

// The application object over one real model; "open" says whether a model file is open.
class StandInApplication final : public IEditorsApplication {
 public:
  ComPtr<IFAModel> Model() override { return model; }
  std::string ModelFolder() override { return folder; }
  ComPtr<IFAPage> SelectedPage() override { return {}; }
  bool IsModelOpen() override { return open; }
  std::string ModelFilePath() override { return open ? folder + "/App.fgm" : std::string(); }
  clsSettings& Settings() override { return settings; }
  // Pages and links are not what these windows change.
  bool RenamePage(const std::string&, const std::string&, bool) override { return false; }
  ComPtr<IFALink> AddLink(const std::string&, const std::string&, const std::string&, bool) override { return {}; }
  void RemoveLinksFrom(const std::string&, bool) override {}
  std::string UniqueDynamoName(const std::string& sName) override {
    const std::string base = sName.empty() ? "NewDynamo" : sName;
    if (!sName.empty() && !dynamo(sName)) return sName;
    for (int n = 1;; ++n)
      if (!dynamo(base + std::to_string(n))) return base + std::to_string(n);
  }

  ComPtr<IFADynamoCollection> dynamos() {
    ComPtr<IFADynamoMgr> manager;
    EXPECT_EQ(model->get_DynamoMgr(manager.put()), S_OK);
    ComPtr<IFADynamoCollection> out;
    EXPECT_EQ(manager->get_Dynamos(out.put()), S_OK);
    return out;
  }
  ComPtr<IFADynamo> dynamo(const std::string& name) {
    ComPtr<IFADynamo> out;
    dynamos()->Item(Bstr(name), out.put());
    return out;
  }
  ComPtr<IFADynamo> add(const std::string& name, const std::string& dsn = "", const std::string& description = "",
                        const std::string& password = "") {
    ComPtr<IFADynamo> d;
    EXPECT_EQ(dynamos()->Add(Bstr(name), d.put()), S_OK);
    modAutomation::WriteText(d.get(), &IFADynamo::put_DSN, dsn);
    modAutomation::WriteText(d.get(), &IFADynamo::put_Description, description);
    modAutomation::WriteText(d.get(), &IFADynamo::put_Password, password);
    return d;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    modAutomation::ForEachItem<IFADynamo>(dynamos().get(), IID_IFADynamo, [&](IFADynamo* d) {
      out.push_back(modAutomation::ReadText(d, &IFADynamo::get_Name));
    });
    return out;
  }

  ComPtr<IFAModel> model;
  std::string folder;
  bool open = true;
  clsSettings settings;
};

class DynamoEditorsTest : public platform::comtest::InprocServerTest {
 protected:
  DynamoEditorsTest() : InprocServerTest(FG_AUTOMODEL_SERVER, "fg_dynamos") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InprocServerTest::SetUp());
    ASSERT_EQ(platform::comtest::regsvr(FG_AUTOUTILITY_SERVER, ""), 0);
    ASSERT_EQ(platform::comtest::regsvr(FG_SUBCLASSER_LIBRARY, ""), 0);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    app_.model = platform::comtest::create<IFAModel>(CLSID_FAModel, IID_IFAModel);
    ASSERT_TRUE(app_.model);
    app_.folder = (root_ / "app").string();
    std::filesystem::create_directories(app_.folder);
    SetEditorsApplication(&app_);
    modCF::SetApplication(&cfApp_);
    platform::msgbox::setBackend(user_);
    QGuiApplication::clipboard()->clear();
  }
  void releaseObjects() override {
    modPopupMenu::SetBackend({});
    platform::msgbox::setBackend(nullptr);
    modCF::SetApplication(nullptr);
    SetEditorsApplication(nullptr);
    app_.model.reset();
  }

  // The clipboard routines' view of the same application.
  class CFView final : public ICFApplication {
   public:
    explicit CFView(StandInApplication& app) : app_(app) {}
    IFAModel* Model() override { return app_.model.get(); }
    std::string ModelFolder() override { return app_.folder; }
    std::string UniqueDynamoName(const std::string& sName) override { return app_.UniqueDynamoName(sName); }
    std::string UniquePageName(const std::string& sName) override { return sName; }
    ComPtr<IFAPage> AddPage(const std::string&, const std::string&, int32_t, int32_t, bool) override { return {}; }

   private:
    StandInApplication& app_;
  };

  StandInApplication app_;
  CFView cfApp_{app_};
  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user_ =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
};

}  // namespace dynamotest
