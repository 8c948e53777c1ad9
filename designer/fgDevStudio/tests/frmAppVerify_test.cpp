// The verification results window over the real verifier and model: the modal save question's
// answers, the modeless window's verify, sorting, pop-up menu and help, its stored list state,
// and its entry through the installed editors.
#include "editors/verifier/frmAppVerify.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <fstream>

#include "FGAUTOUTILITYLib.h"
#include "editors/clsDesignerEditors.h"
#include "editors/verifier/clsModelVerifier.h"
#include "editors_fixture.h"
#include "forms/controls/ListView.h"
#include "platform/help.h"
#include "shell/modGlobal.h"

namespace {

using editorstest::ShellStandIn;
using modeltest::Bstr;
using modeltest::App;
using platform::ComPtr;
using platform::test::waitUntil;

class AppVerify : public editorstest::EditorsTest {
 protected:
  AppVerify() : EditorsTest("fg_appverify") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EditorsTest::SetUp());
    app = std::make_unique<App>(root_ / "app");
    // An entry, exit and error page but no report (a warning) and a page reached from nowhere
    // that reaches nothing (errors after it).
    app->frame().report("").link("Entry", "Exit").page("Orphan");
    shell = std::make_unique<ShellStandIn>(app->model(), app->folder().string());
    verifier.Verify(app->model(), app->folder().string());
  }
  void releaseObjects() override {
    if (frmAppVerify* form = frmAppVerify::Loaded()) form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    verifier = clsModelVerifier();
    shell.reset();
    app.reset();
  }
  // Without the orphan and with the report: nothing to find.
  void complete() {
    ComPtr<IFAPageCollection> pages;
    modAutomation::Check(app->model()->get_Pages(pages.put()));
    modAutomation::Check(pages->Remove(Bstr("Orphan")));
    app->report("report.rpt");
  }
  bool deployable() const {
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(app->model()->get_Deployable(&flag), S_OK);
    return flag != VARIANT_FALSE;
  }
  // The first column's texts: "" for an error, " " for a warning.
  static std::vector<std::string> severities(ListView& list) {
    std::vector<std::string> texts;
    for (int32_t i = 1; i <= list.ListItems().Count(); ++i) texts.push_back(list.ListItems().Item(i).Text());
    return texts;
  }
  static QPoint centreOf(ListView& list, int32_t index) {
    return list.visualItemRect(&list.ListItems().Item(index)).center();
  }

  std::unique_ptr<App> app;
  std::unique_ptr<ShellStandIn> shell;
  clsModelVerifier verifier;
};

TEST_F(AppVerify, TheSaveQuestionSavesOnlyOnSave) {
  ASSERT_FALSE(deployable());
  // Were the window to verify again, the complete application would turn deployable.
  complete();
  const struct {
    const char* what;
    std::function<void(frmAppVerify&)> act;
    int32_t result;
  } cases[] = {
      {"Save", [](frmAppVerify& form) { QTest::mouseClick(form.cmdVerify, Qt::LeftButton); }, 1},
      {"Cancel", [](frmAppVerify& form) { QTest::mouseClick(form.cmdClose, Qt::LeftButton); }, 2},
      {"Esc", [](frmAppVerify& form) { QTest::keyClick(&form, Qt::Key_Escape); }, 2},
      {"the close box", [](frmAppVerify& form) { form.close(); }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> captions;
    int32_t shown = 0;
    user_->formActions.push_back([&](QDialog& dialog) {
      auto& form = dynamic_cast<frmAppVerify&>(dialog);
      captions = {form.cmdVerify->text().toStdString(), form.cmdClose->text().toStdString()};
      shown = form.lvErrors->ListItems().Count();
      EXPECT_TRUE(form.isModal());
      if (std::string(c.what) == "Save") saveScreenshot(form, "appverify_save_question");
      c.act(form);
    });
    EXPECT_EQ(frmAppVerify::Display(nullptr, verifier, true, *shell), c.result);
    EXPECT_EQ(captions, (std::vector<std::string>{"Save", "Cancel"}));
    EXPECT_EQ(shown, verifier.ModelErrors().Count());
    EXPECT_EQ(frmAppVerify::Loaded(), nullptr) << "the question is unloaded when answered";
    EXPECT_FALSE(deployable()) << "the verifier did not run again";
  }
}

TEST_F(AppVerify, TheToolWindowVerifiesSortsAndShowsHelp) {
  const std::filesystem::path helpFile = root_ / "help.html";
  std::ofstream(helpFile) << "<html></html>";
  modAutomation::Check(modGlobal::gComDlg().put_HelpFile(Bstr(helpFile.string())));
  std::vector<std::string> urls;
  platform::Help::setUrlOpener([&](const std::string& url) {
    urls.push_back(url);
    return true;
  });

  EXPECT_EQ(frmAppVerify::Display(nullptr, verifier, false, *shell), 2) << "returns at once";
  frmAppVerify* form = frmAppVerify::Loaded();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  EXPECT_FALSE(form->isModal());
  EXPECT_EQ(form->cmdVerify->text(), "Verify");
  EXPECT_EQ(form->cmdClose->text(), "Close");
  ListView& list = *form->lvErrors;
  ASSERT_EQ(list.ListItems().Count(), verifier.ModelErrors().Count());
  EXPECT_EQ(list.ListItems().Item(1).SubItems(1), verifier.ModelErrors().Item(1)->Context);
  EXPECT_EQ(list.ListItems().Item(1).SubItems(2), verifier.ModelErrors().Item(1)->ErrorText);

  // Found in the verifier's order, a warning before errors; the icon column sorts errors first.
  std::vector<std::string> found = severities(list);
  ASSERT_EQ(found.front(), " ") << "the missing report is found first";
  QHeaderView* header = list.headerWindow();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(header->sectionViewportPosition(0) + 4, header->height() / 2));
  EXPECT_TRUE(list.Sorted());
  EXPECT_EQ(list.SortKey(), 0);
  std::vector<std::string> sorted = severities(list);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
  EXPECT_EQ(sorted.back(), " ");
  for (int32_t i = 1; i <= list.ListItems().Count(); ++i)
    EXPECT_EQ(list.ListItems().Item(i).SmallIcon(), list.ListItems().Item(i).Text() == " " ? 2 : 1);
  saveScreenshot(*form, "appverify_tool_window");

  // A right click beside the items clears the selection and shows no menu.
  list.setSelectedItem(&list.ListItems().Item(1));
  QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(10, list.viewport()->height() - 3));
  EXPECT_EQ(list.SelectedItem(), nullptr);
  EXPECT_FALSE(form->mnuRightClick->isVisible());

  // On an item it selects that item and offers its help.
  const int32_t last = list.ListItems().Count();
  QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, centreOf(list, last));
  ASSERT_EQ(list.SelectedItem(), &list.ListItems().Item(last));
  ASSERT_TRUE(waitUntil([&] { return form->mnuRightClick->isVisible(); }));
  form->mnuRightClickHelp->trigger();
  form->mnuRightClick->hide();
  const auto findingOf = [&](int32_t index) {
    return std::any_cast<clsModelVerifyErrors::Finding>(list.ListItems().Item(index).Tag());
  };
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0].substr(urls[0].find('#')), "#" + std::to_string(findingOf(last)->HelpID));

  // A double click on an item shows its help too.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(list, 1));
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(list, 1));
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[1].substr(urls[1].find('#')), "#" + std::to_string(findingOf(1)->HelpID));
  platform::Help::setUrlOpener({});

  // "Verify" verifies the model as it is now: complete, nothing to list.
  complete();
  QTest::mouseClick(form->cmdVerify, Qt::LeftButton);
  EXPECT_EQ(list.ListItems().Count(), 0);
  EXPECT_TRUE(deployable());
  EXPECT_TRUE(frmAppVerify::Loaded() == form) << "the window stays";

  // Closing unloads it and keeps its sorting for the next showing.
  form->close();
  EXPECT_EQ(frmAppVerify::Loaded(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  frmAppVerify::Display(nullptr, verifier, false, *shell);
  ASSERT_NE(frmAppVerify::Loaded(), nullptr);
  EXPECT_TRUE(frmAppVerify::Loaded()->lvErrors->Sorted());
}

// The shell reaches the window through the installed editors; a failure shows the error dialog
// and cancels the save.
TEST_F(AppVerify, TheInstalledEditorsShowTheWindowAndAFailureCancels) {
  clsDesignerEditors::Install(std::shared_ptr<IEditorsApplication>(shell.get(), [](IEditorsApplication*) {}));
  user_->formActions.push_back([](QDialog& form) { QTest::mouseClick(dynamic_cast<frmAppVerify&>(form).cmdVerify, Qt::LeftButton); });
  EXPECT_EQ(DesignerEditors().AppVerifyDisplay(nullptr, verifier, true), 1);
  EXPECT_FALSE(DesignerEditors().AppVerifyIsLoaded());
  DesignerEditors().AppVerifyDisplay(nullptr, verifier, false);
  EXPECT_TRUE(DesignerEditors().AppVerifyIsLoaded());
  frmAppVerify::Loaded()->close();
  EXPECT_FALSE(DesignerEditors().AppVerifyIsLoaded());

  std::unique_ptr<IModelVerifier> other = MissingDesignerEditors().NewModelVerifier();
  std::string details;
  user_->formActions.push_back([&](QDialog& form) { details = form.findChild<QTextEdit*>("rtfDetails")->toPlainText().toStdString(); });
  EXPECT_EQ(DesignerEditors().AppVerifyDisplay(nullptr, *other, true), 2);
  EXPECT_EQ(user_->forms.back(), "Fieldgate Error");
  EXPECT_FALSE(details.empty());
  SetDesignerEditors(nullptr);
}

}  // namespace
