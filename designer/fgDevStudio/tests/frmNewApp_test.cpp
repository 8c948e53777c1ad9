// The new application dialog and the application properties dialog offscreen: the name rule
// and the checks as tables over real folders, what the dialog starts with, the name box's key
// filter, OK refused with one message, the report file dialog; the properties' statistics over
// the real model server and what OK writes into the model.
#include "forms/frmNewApp.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "dialogs_fixture.h"
#include "forms/clsNewApp.h"
#include "forms/controls/ListView.h"
#include "forms/controls/RichTextBox.h"
#include "forms/frmAppProperties.h"
#include "model_fixture.h"
#include "shell/clsSettings.h"
#include "shell/modAutomation.h"

namespace {

using dialogtest::as;
namespace dlg = platform::dialogs;
namespace fs = std::filesystem;

// Both helpers resolve their argument under scratch_, so the tests name folders relatively and
// check real files on disk. ApplicationProperties inherits them too.
class NewApplication : public dialogtest::DialogTest {
 protected:
  // An existing folder is accepted and missing parents are made, so folder("parent") followed by
  // folder("parent/onlyfolders/sub") works. The full path comes back, ready to be put into a
  // location or an expected text.
  std::string folder(const std::string& relative) {
    const fs::path path = scratch_ / relative;
    fs::create_directories(path);
    return path.string();
  }
  // Parents come first because ofstream does not create directories. The stream is a temporary, so
  // the file is closed and on disk before the next statement runs.
  void file(const std::string& relative) {
    fs::create_directories((scratch_ / relative).parent_path());
    std::ofstream(scratch_ / relative) << "x";
  }
};

// A last part equal to the previous name is replaced by the new one; otherwise the name is
// appended. With previous "Old" and name "New", /apps/Old becomes /apps/New, but /typed/elsewhere
// becomes /typed/elsewhere/New. These are plain strings, and none of the folders is created here.
TEST_F(NewApplication, TheNameRuleFollowsTheLastPartUntilTheLocationIsTypedOver) {
  struct Case {
    std::string location, previous, name, expected;
  };
  // The rows also fix the separator: /apps and /apps/ give the same result, and "/" gives /NewApp
  // without doubling it. When previous and name are equal the location stays as it is, so the name
  // is not added a second time.
  const Case cases[] = {
      {"/apps/Old", "Old", "New", "/apps/New"},
      {"/apps/", "", "NewApp", "/apps/NewApp"},
      {"/apps", "", "NewApp", "/apps/NewApp"},
      {"/", "", "NewApp", "/NewApp"},
      {"/apps/NewApp", "NewApp", "NewApp", "/apps/NewApp"},
      {"/typed/elsewhere", "Old", "New", "/typed/elsewhere/New"},
      {"/apps/old", "Old", "New", "/apps/old/New"},  // the comparison keeps letter case
      {"/apps/MyOld", "Old", "New", "/apps/MyOld/New"},  // only a whole last part follows
      {"", "", "NewApp", "/NewApp"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clsNewApp::NameRule(c.location, c.previous, c.name), c.expected) << c.location << " " << c.previous;
}

TEST_F(NewApplication, TheChecksCollectEveryFailedLine) {
  // Only parent, onlyfolders and full are created. parent/App stays absent on purpose: an
  // application folder that does not exist yet passes as long as its parent does.
  const std::string parent = folder("parent");
  folder("parent/onlyfolders/sub");
  file("parent/full/a.txt");
  const std::string invalid = "    - Application name is not valid.\r\n\r\n";
  const std::string noParent = "    - Location folder does not exist.\r\n\r\n";
  const std::string notEmpty = "    - Application folder must be empty.\r\n\r\n";
  struct Case {
    std::string name, location, expected;
  };
  // A blank or colon fails only in first place: ":App" is invalid while "a:b" passes. The last row
  // fails twice and fixes the order of the lines, name before location.
  const Case cases[] = {
      {"App", parent + "/App", ""},
      {"App", parent + "/App/", ""},
      {"App", parent + "/onlyfolders", ""},  // sub-folders do not count
      {"App", parent + "/full", notEmpty},
      {"App", parent + "/missing/App", noParent},
      {" App", parent + "/App", invalid},
      {":App", parent + "/App", invalid},
      {"", parent + "/App", invalid},
      {"a:b", parent + "/App", ""},
      {"?x", parent + "/missing/x", invalid + noParent},
  };
  for (const Case& c : cases) EXPECT_EQ(clsNewApp::FailedChecks(c.name, c.location), c.expected) << c.name << " " << c.location;
  EXPECT_EQ(clsNewApp::RefusalText(invalid), "Cannot continue because:\r\n\r\n" + invalid);
}

TEST_F(NewApplication, StartsWithNewAppInTheDefaultFolder) {
  struct Case {
    std::string preset, expected;
  };
  // With an empty preset the dialog falls back to Apps beside the running program, which for this
  // test is the test binary's own folder.
  const std::string program = QCoreApplication::applicationDirPath().toStdString();
  const Case cases[] = {
      {"/home/dev/Fieldgate Apps", "/home/dev/Fieldgate Apps/NewApp"},
      {"/", "/NewApp"},
      {"", program + "/Apps/NewApp"},
  };
  // The preset must be stored before Display, since the location shown is built from it. The
  // action holds c by reference and runs during Display, so both belong in the same pass.
  for (const Case& c : cases) {
    clsSettings().DefaultAppFolder(c.preset);
    user_->formActions.push_back([&](QDialog& shown) {
      frmNewApp& form = as<frmNewApp>(shown);
      EXPECT_EQ(form.txtAppName->text(), "NewApp");
      // The whole name is selected, so the first key typed replaces it.
      EXPECT_EQ(form.txtAppName->selectedText(), "NewApp");
      EXPECT_EQ(form.txtAppFolder->text().toStdString(), c.expected) << c.preset;
      EXPECT_TRUE(form.cmdDone[0]->isDefault());
    });
    std::string name, location, report;
    // The action presses no button, and Display gives 2, the result for Cancel; after OK it gives
    // 1.
    EXPECT_EQ(frmNewApp::Display(nullptr, name, location, report), 2);
    EXPECT_EQ(name, "") << "left unchanged after Cancel";
  }
}

TEST_F(NewApplication, TypingFiltersTheNameAndKeepsTheLocationInStep) {
  const std::string parent = folder("apps");
  user_->formActions.push_back([&](QDialog& shown) {
    frmNewApp& form = as<frmNewApp>(shown);
    form.txtAppName->setFocus();
    form.txtAppName->selectAll();
    // "?", "<" and ">" are dropped key by key, leaving "Orders". The location follows because its
    // last part equals the previous name at every step: apps/Start becomes apps/O, then apps/Or,
    // up to apps/Orders.
    QTest::keyClicks(form.txtAppName, "Or?de<r>s");
    EXPECT_EQ(form.txtAppName->text(), "Orders");
    EXPECT_EQ(form.txtAppFolder->text().toStdString(), parent + "/Orders");
    QTest::keyClicks(form.txtAppName, " :2");
    EXPECT_EQ(form.txtAppName->text(), "Orders :2") << "blanks and colons pass";
    shoot(form, "frmNewApp.png");
    // Typed over, the location takes the whole name at the next change.
    form.txtAppFolder->setText(QString::fromStdString(parent + "/by hand"));
    form.txtAppName->setText("Stock");
    EXPECT_EQ(form.txtAppFolder->text().toStdString(), parent + "/by hand/Stock");
    // Setting the same text again is no change for QLineEdit, so nothing is appended twice.
    // "Store" then replaces "Stock", which is now both the previous name and the last part.
    form.txtAppName->setText("Stock");
    form.txtAppName->setText("Store");
    EXPECT_EQ(form.txtAppFolder->text().toStdString(), parent + "/by hand/Store");
    // A pasted text is not filtered.
    form.txtAppName->setText("a?b");
    // The filter works on keys and setText sends none. A name that gets in this way is judged by
    // the checks at OK, as "?bad" is in the next test.
    EXPECT_EQ(form.txtAppName->text(), "a?b");
  });
  // The location ends in the starting name, so the first change replaces that part instead of
  // adding to it.
  std::string name = "Start", location = parent + "/Start", report;
  frmNewApp::Display(nullptr, name, location, report);
}

TEST_F(NewApplication, OkIsRefusedWithOneMessageUntilTheChecksPass) {
  const std::string parent = folder("apps");
  user_->formActions.push_back([&](QDialog& shown) {
    frmNewApp& form = as<frmNewApp>(shown);
    form.txtAppName->setText("?bad");
    form.txtAppFolder->setText(QString::fromStdString(parent + "/missing/bad"));
    QTest::mouseClick(form.cmdDone[0], Qt::LeftButton);
    // Inside the lambda a failed ASSERT leaves only the lambda, which is enough to protect the
    // boxes[0] accesses below; the test body carries on after Display.
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].caption, "Error");
    // The style is masked so that only its icon bits are compared.
    EXPECT_EQ(user_->boxes[0].style & platform::msgbox::MB_ICONMASK, platform::msgbox::MB_ICONERROR);
    EXPECT_EQ(user_->boxes[0].text,
              "Cannot continue because:\r\n\r\n    - Application name is not valid.\r\n\r\n"
              "    - Location folder does not exist.\r\n\r\n");
    EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
    form.txtAppName->setText("Good");
    form.txtAppFolder->setText(QString::fromStdString(parent + "/Good/"));
    form.txtReportToRun->setText("/reports/end.tbr");
    // Return in the name box reaches OK because cmdDone[0] is the default button.
    QTest::keyClick(form.txtAppName, Qt::Key_Return);
  });
  std::string name, location, report;
  ASSERT_EQ(frmNewApp::Display(nullptr, name, location, report), 1);
  EXPECT_EQ(name, "Good");
  EXPECT_EQ(location, parent + "/Good") << "without its final separator";
  EXPECT_EQ(report, "/reports/end.tbr");
  // Still one box: the second OK passed the checks without a message.
  EXPECT_EQ(user_->boxes.size(), 1u);
}

TEST_F(NewApplication, TheBrowseButtonsAskAndCancelledAnswersChangeNothing) {
  const std::string reports = folder("reports");
  const std::string chosen = folder("chosen");
  dialogs_->folderAnswers.push_back({{}, {true, chosen}});
  dialogs_->fileAnswers.push_back({true, {reports + "/month.tbr"}});
  user_->formActions.push_back([&](QDialog& shown) {
    frmNewApp& form = as<frmNewApp>(shown);
    QTest::mouseClick(form.cmdBrowseForAppFolder, Qt::LeftButton);
    EXPECT_EQ(form.txtAppFolder->text().toStdString(), chosen) << "the name is not appended";
    EXPECT_TRUE(form.txtAppFolder->hasFocus());
    QTest::mouseClick(form.cmdBrowseForReportToRun, Qt::LeftButton);  // cancelled
    EXPECT_EQ(form.txtReportToRun->text().toStdString(), reports + "/year.tbr");
    QTest::mouseClick(form.cmdBrowseForReportToRun, Qt::LeftButton);
    EXPECT_EQ(form.txtReportToRun->text().toStdString(), reports + "/month.tbr");
  });
  file("reports/month.tbr");
  // The empty answer goes in front of the month.tbr answer queued above, so the first click on the
  // report button is cancelled and the second one picks the file. It must be in place before
  // Display runs the action.
  dialogs_->fileAnswers.insert(dialogs_->fileAnswers.begin(), dlg::FileAnswer{});
  std::string name = "App", location = reports + "/App", report = reports + "/year.tbr";
  frmNewApp::Display(nullptr, name, location, report);
  // The cancelled file dialog is recorded too: one folder dialog and two file dialogs make three.
  ASSERT_EQ(dialogs_->records.size(), 3u);
  EXPECT_EQ(dialogs_->records[0].kind, "folder");
  EXPECT_EQ(dialogs_->records[0].title, "New Application Location");
  EXPECT_EQ(dialogs_->records[0].initialFolder, QCoreApplication::applicationDirPath().toStdString())
      << "neither the location nor the preset folder exists";
  EXPECT_EQ(dialogs_->records[1].kind, "open");
  EXPECT_EQ(dialogs_->records[1].title, "Choose Report To Run");
  // The mask includes bit 0x2000, the create prompt, so the comparison proves that it is clear.
  // The properties dialog is expected to set it.
  EXPECT_EQ(dialogs_->records[1].flags & 0x28380Cu, 0x28180Cu) << "no prompt to create";
  // The dialog opens in the folder of the report already in the box, here year.tbr, with the final
  // separator kept.
  EXPECT_EQ(dialogs_->records[1].initialFolder, reports + "/");
  EXPECT_EQ(dialogs_->records[1].filters,
            (std::vector<dlg::FileFilter>{{"Tablon Reports (*.tbr)", "*.tbr"}, {"All Files (*.*)", "*.*"}}));
  EXPECT_EQ(user_->forms, std::vector<std::string>{"New Application"});
}

class ApplicationProperties : public NewApplication {
 protected:
  // A fatal failure in a called function ends only that function. The wrapper makes SetUp stop as
  // well, so the server is not registered on a half-built fixture.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(NewApplication::SetUp());
    ASSERT_NO_FATAL_FAILURE(registerModelServer());
  }
  // List items and sub-items count from 1: the item's own text is the first column, SubItems(1)
  // the second.
  static std::vector<std::pair<std::string, std::string>> shownRows(frmAppProperties& form) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int32_t i = 1; i <= form.lvStatistics->ListItems().Count(); ++i) {
      ListItem& item = form.lvStatistics->ListItems().Item(i);
      rows.emplace_back(item.Text(), item.SubItems(1));
    }
    return rows;
  }
};

TEST_F(ApplicationProperties, ShowsTheCountsAndOkWritesBothTexts) {
  modeltest::App app(scratch_ / "app");
  app.page("Only").report("/reports/old.tbr");
  // The description holds a CR LF pair to show that a line break passes from the model to the text
  // box unchanged.
  modAutomation::WriteText(app.model(), &IFAModel::put_Description, "Line one\r\nLine two");
  user_->formActions.push_back([&](QDialog& shown) {
    frmAppProperties& form = as<frmAppProperties>(shown);
    using Rows = std::vector<std::pair<std::string, std::string>>;
    // Counts of zero still get a row, and the order is fixed; the next test reads the rows by
    // position.
    EXPECT_EQ(shownRows(form), (Rows{{"Number of pages", "1"},
                                     {"Number of links", "0"},
                                     {"Number of scripts", "0"},
                                     {"Number of dynamos", "0"}}));
    EXPECT_EQ(form.lvStatistics->ColumnHeaders().Item(1).Text(), "Statistic name");
    EXPECT_EQ(form.lvStatistics->ColumnHeaders().Item(2).Text(), "Value");
    EXPECT_EQ(form.txtDescription->Text(), "Line one\r\nLine two");
    EXPECT_EQ(form.txtReportToRun->text(), "/reports/old.tbr");
    shoot(form, "frmAppProperties.png");
    form.txtDescription->setText("Changed");
    form.txtReportToRun->setText("");
    QTest::mouseClick(form.cmdDone[0], Qt::LeftButton);
  });
  frmAppProperties::Display(nullptr, *app.model());
  // The model is read after Display has returned, when OK has already written both boxes.
  EXPECT_EQ(modAutomation::ReadText(app.model(), &IFAModel::get_Description), "Changed");
  EXPECT_EQ(modAutomation::ReadText(app.model(), &IFAModel::get_ReportToRun), "") << "an empty report is accepted";
}

TEST_F(ApplicationProperties, CountsEveryKindAndCancelWritesNothing) {
  modeltest::App app(scratch_ / "app");
  // Three pages, two links, one script and two dynamos give the values 3, 2, 1, 2 below. No report
  // is set, so browsing has no current file to start from and opens in the preset folder.
  app.page("A").page("B").page("C").link("A", "B").link("B", "C").script({}, "x = 1").dynamo("d1", "dsn", "select 1")
      .dynamo("d2", "dsn", "select 2");
  const std::string preset = folder("preset");
  clsSettings().DefaultAppFolder(preset);
  file("preset/r.tbr");
  dialogs_->fileAnswers.push_back({true, {preset + "/r.tbr"}});
  user_->formActions.push_back([&](QDialog& shown) {
    frmAppProperties& form = as<frmAppProperties>(shown);
    const auto rows = shownRows(form);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].second, "3");
    EXPECT_EQ(rows[1].second, "2");
    EXPECT_EQ(rows[2].second, "1");
    EXPECT_EQ(rows[3].second, "2");
    QTest::mouseClick(form.cmdBrowseForReportToRun, Qt::LeftButton);
    EXPECT_EQ(form.txtReportToRun->text().toStdString(), preset + "/r.tbr");
    // Cancel comes while the box holds the browsed path, so the empty report read from the model
    // afterwards shows that browsing alone writes nothing.
    QTest::mouseClick(form.cmdDone[1], Qt::LeftButton);
  });
  frmAppProperties::Display(nullptr, *app.model());
  EXPECT_EQ(modAutomation::ReadText(app.model(), &IFAModel::get_ReportToRun), "");
  ASSERT_EQ(dialogs_->records.size(), 1u);
  EXPECT_EQ(dialogs_->records[0].initialFolder, preset);
  EXPECT_EQ(dialogs_->records[0].flags & 0x28380Cu, 0x28380Cu);
}

}  // namespace
