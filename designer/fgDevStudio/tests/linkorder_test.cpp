// The link order reaches the run time: the sample application served by the real web host and
// application server; its links reordered in the page properties dialog and the model stored,
// the first condition that holds picks the other page, and the verifier reports the default
// link that is no longer last.
#include <gtest/gtest.h>

#if !defined(FG_EXAMPLE_DIR) || !defined(FG_REPPROD_PROGRAM)
TEST(LinkOrder, NeedsTheWholeRunTime) { GTEST_SKIP() << "no servers or sample application in this build"; }
#else
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "ReportOverHttp.h"
#include "designer_fixture.h"
#include "editors/pages/frmPageProperties.h"
#include "editors/verifier/clsModelVerifier.h"
#include "editors_fixture.h"
#include "forms/controls/TabStrip.h"

namespace {

using namespace report_over_http;
using editorstest::ShellStandIn;
using modeltest::Bstr;
using platform::ComPtr;

class LinkOrder : public ReportOverHttp {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportOverHttp::SetUp());
    // The designer's servers in the installation's registry.
    for (const char* server : {FG_AUTOMODEL_SERVER, FG_AUTOUTILITY_SERVER})
      ASSERT_EQ(platform::comtest::regsvr(server, ""), 0) << server;
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    setenv("XDG_CONFIG_HOME", (install.root() + "config").c_str(), 1);
    platform::msgbox::setBackend(user);
  }
  void TearDown() override {
    platform::msgbox::setBackend(nullptr);
    unsetenv("XDG_CONFIG_HOME");
    CoUninitialize();
    ReportOverHttp::TearDown();
  }

  // A browser's walk from the start page with a name and a region: the heading of the page the
  // region's links lead to. In test mode, as the designer runs an application, the start reads
  // the model file again.
  std::string pageAfterRegion(const std::string& region) {
    const HttpReply entry =
        get(std::string(kIsapi.app) + "?fgapp=" + urlEncoded(model) + "&fgfinal=%2Ffgw%2Frep&fgmode=test");
    EXPECT_EQ(entry.status, 200) << fileText(install.root() + "err.txt");
    std::string page = entry.body;
    for (const auto& [field, value] : {std::pair<std::string, std::string>{"Name", "Di"}, {"Region", region}}) {
      Fields fields = hiddenFields(page);
      fields.emplace_back(field, value);
      const HttpReply reply = post(kIsapi.app, fields);
      EXPECT_EQ(reply.status, 200);
      page = reply.body;
    }
    return quoted("</h1>", page, "<h1 id=\"branch\">");
  }

  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
};

TEST_F(LinkOrder, TheFirstConditionThatHoldsPicksThePage) {
  ASSERT_EQ(pageAfterRegion("North"), "North") << "the conditional link is tried first";

  {
    ComPtr<IFAModel> designed;
    ASSERT_EQ(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                               reinterpret_cast<void**>(designed.put())),
              S_OK);
    ASSERT_EQ(designed->Load(Bstr(model)), S_OK);
    ShellStandIn shell(designed.get(), app);
    // The default link to Elsewhere moved above the condition on the region.
    user->formActions.push_back([](QDialog& dialog) {
      auto& form = dynamic_cast<frmPageProperties&>(dialog);
      form.tabMain->setTab(1);
      QTest::mouseClick(form.flxLinks->viewport(), Qt::LeftButton, Qt::NoModifier,
                        form.flxLinks->visualRect(form.flxLinks->model()->index(1, 0)).center());
      QTest::mouseClick(form.cmdTools[frmPageProperties::kMoveUp], Qt::LeftButton);
      QTest::mouseClick(form.cmdDone[frmPageProperties::kOK], Qt::LeftButton);
    });
    ASSERT_EQ(frmPageProperties::Display(nullptr, "Region", shell), 1);
    ASSERT_EQ(designed->Store(Bstr(model)), S_OK);

    clsModelVerifier verifier;
    verifier.Verify(designed.get(), app);
    bool reported = false;
    for (const auto& finding : verifier.ModelErrors()) reported |= finding->HelpID == 3011 && finding->Context == "Region";
    EXPECT_TRUE(reported) << "the default link is not the last";
  }

  EXPECT_EQ(pageAfterRegion("North"), "Elsewhere") << "the default link now comes first";
}

}  // namespace
#endif
