#pragma once
// The dynamo editors' tests: the model, utility and subclassing servers in a registry of the
// test's own, a user hive per test, scripted message boxes and forms, and the editors' stand-in of
// the application object over a real model.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "FGAUTOMODELLib.h"
#include "designer_fixture.h"
#include "editors/IEditorsApplication.h"
#include "editors_application_fixture.h"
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

class DynamoEditorsTest : public platform::comtest::InprocServerTest {
 protected:
  DynamoEditorsTest() : InprocServerTest(FG_AUTOMODEL_SERVER, "fg_dynamos") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InprocServerTest::SetUp());
    ASSERT_EQ(platform::comtest::regsvr(FG_AUTOUTILITY_SERVER, ""), 0);
    ASSERT_EQ(platform::comtest::regsvr(FG_SUBCLASSER_LIBRARY, ""), 0);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ComPtr<IFAModel> model = platform::comtest::create<IFAModel>(CLSID_FAModel, IID_IFAModel);
    ASSERT_TRUE(model);
    const std::string folder = (root_ / "app").string();
    std::filesystem::create_directories(folder);
    app_ = std::make_unique<modeltest::EditorsApplicationStandIn>(model.get(), folder, folder + "/App.fgm");
    cfApp_ = std::make_unique<CFView>(*app_);
    SetEditorsApplication(app_.get());
    modCF::SetApplication(cfApp_.get());
    platform::msgbox::setBackend(user_);
    // A pasting child must find what the other designer placed.
    if (std::getenv("FG_CF_EXCHANGE") == nullptr) QGuiApplication::clipboard()->clear();
  }
  void releaseObjects() override {
    modPopupMenu::SetBackend({});
    platform::msgbox::setBackend(nullptr);
    modCF::SetApplication(nullptr);
    SetEditorsApplication(nullptr);
    cfApp_.reset();
    app_.reset();
  }

  // The clipboard routines' view of the same application.
  class CFView final : public ICFApplication {
   public:
    explicit CFView(modeltest::EditorsApplicationStandIn& app) : app_(app), model_(app.Model()) {}
    IFAModel* Model() override { return model_.get(); }
    std::string ModelFolder() override { return app_.ModelFolder(); }
    std::string UniqueDynamoName(const std::string& sName) override { return app_.UniqueDynamoName(sName); }
    std::string UniquePageName(const std::string& sName) override { return sName; }
    ComPtr<IFAPage> AddPage(const std::string&, const std::string&, int32_t, int32_t, bool) override { return {}; }

   private:
    modeltest::EditorsApplicationStandIn& app_;
    ComPtr<IFAModel> model_;
  };

  // Over a model of the test's own with a model file open in its folder; clear filePath to close it.
  std::unique_ptr<modeltest::EditorsApplicationStandIn> app_;
  std::unique_ptr<CFView> cfApp_;
  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user_ =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
};

}  // namespace dynamotest
