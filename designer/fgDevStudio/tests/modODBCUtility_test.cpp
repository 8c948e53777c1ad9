// The data source lists from real odbc.ini files through unixODBC and from the DMS
// configuration, the combo boxes filled from them, and the administrator's start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTextEdit>
#include <QPushButton>
#include <filesystem>
#include <optional>

#include "OdbcScratch.h"
#include "designer_fixture.h"
#include "forms/frmError.h"
#include "platform/msgbox.h"
#include "forms/frmODBCAdmin.h"
#include "shell/modODBCUtility.h"

namespace {

using Names = std::vector<std::string>;

// The section order (Zeta, Alpha, Orders) differs on purpose from the [ODBC Data Sources] list,
// which names only Alpha. A reader that took its names from that list would return one entry
// instead of three, so the expected lists below depend on this layout.
const char kSystemSources[] =
    "[ODBC Data Sources]\nAlpha=SQLite3\n\n"
    "[Zeta]\nDriver=SQLite3\nDatabase=/tmp/zeta.db\n\n"
    "[Alpha]\nDriver=SQLite3\n\n"
    "[Orders]\nDriver=PostgreSQL Unicode\n";

// Each test starts from freshly written files, because SetUp rewrites all three of them in the
// folder that the tests share. A test may therefore overwrite or remove a file without putting it
// back.
class DataSourceLists : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.write("odbc.ini", kSystemSources);
    // Mine exists only to be left out: it sits in the user's file, and the lists expected below
    // hold the machine's sources alone.
    scratch.write("user-odbc.ini", "[Mine]\nDriver=SQLite3\n");
    scratch.write("KESTRIN.INI", "[Databases]\nStock=stock.db;LOCAL;OR;\nSales=sales.db;LOCAL;OR;\n");
  }
  const odbcscratch::Folder& scratch = odbcscratch::folder();
};

TEST_F(DataSourceLists, TheMachinesDataSourcesInTheFilesOrderWithoutTheUsersOwn) {
  EXPECT_EQ(modODBCUtility::GetODBCDataSources(), (Names{"Zeta", "Alpha", "Orders"}));
  const auto sources = modODBCUtility::GetSystemDataSources();
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[2].driver, "PostgreSQL Unicode");
}

TEST_F(DataSourceLists, NoMachineFileGivesAnEmptyList) {
  scratch.remove("odbc.ini");
  EXPECT_EQ(modODBCUtility::GetODBCDataSources(), Names{});
}

TEST_F(DataSourceLists, LogicalDatabasesAreTheKeysOfTheirSection) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
    Names expected;
  };
  // The first case puts a foreign section on either side of [Databases], so neither Not nor X may
  // leak into the result. The key of "Sales = sales.db" must lose its trailing blank to equal
  // "Sales".
  const Case cases[] = {
      {"two entries and a line without \"=\"",
       "[Other]\nNot=this\n[Databases]\nStock=stock.db;LOCAL;OR;\njust a line\nSales = sales.db;LOCAL;OR;\n[More]\nX=y\n",
       {"Stock", "Sales"}},
      {"no such section", "[Other]\nStock=stock.db\n", {}},
      {"an empty section", "[Databases]\n", {}},
      {"no file", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    if (c.file) {
      scratch.write("KESTRIN.INI", *c.file);
    } else {
      // A missing optional means that the file itself is absent, which must give the same empty
      // list as a file without entries.
      scratch.remove("KESTRIN.INI");
    }
    EXPECT_EQ(modODBCUtility::GetDMSDatabases(), c.expected) << c.what;
  }
}

TEST_F(DataSourceLists, CombosShowTheNameTheirStyleAllows) {
  struct Case {
    const char* what;
    bool dms;
    bool editable;
    std::string name;
    std::string expectedText;
    int expectedIndex;  // -2: any
  };
  // The indexes follow the files written by SetUp: Zeta, Alpha, Orders for ODBC and Stock, Sales
  // for DMS. "DMS:sales" loses its prefix and matches Sales at 1 despite the letter case.
  // "dms:Sales" keeps its prefix, matches nothing, and so falls back to Stock at 0.
  const Case cases[] = {
      {"a list finds its entry in other letter case", false, false, "alpha", "Alpha", 1},
      {"a list selects its first entry for a name it lacks", false, false, "Nowhere", "Zeta", 0},
      {"an editable combo shows the name it lacks", false, true, "Nowhere", "Nowhere", -2},
      {"the prefix is not shown", true, false, "DMS:sales", "Sales", 1},
      {"an editable combo shows the name without prefix", true, true, "DMS:Archive", "Archive", -2},
      {"the prefix counts only in its own letter case", true, false, "dms:Sales", "Stock", 0},
  };
  for (const Case& c : cases) {
    QComboBox combo;
    combo.setEditable(c.editable);
    // The old entry shows that filling clears the combo first; if it stayed, the counts would be 3
    // and 4 instead of 2 and 3.
    combo.addItem("left over");
    // The fill functions can write to the name they are given, so each case passes a copy and
    // compares it with the original afterwards.
    std::string name = c.name;
    if (c.dms) {
      modODBCUtility::FillDMSDatabaseCombo(combo, name);
    } else {
      modODBCUtility::FillODBCDataSourceCombo(combo, name);
    }
    EXPECT_EQ(combo.count(), c.dms ? 2 : 3) << c.what;
    EXPECT_EQ(combo.currentText().toStdString(), c.expectedText) << c.what;
    if (c.expectedIndex != -2) {
      EXPECT_EQ(combo.currentIndex(), c.expectedIndex) << c.what;
    }
    EXPECT_EQ(name, c.name) << c.what << ": a given name is kept";
    EXPECT_TRUE(combo.updatesEnabled()) << c.what;
  }
}

TEST_F(DataSourceLists, AnEmptyNameTakesTheCombosTextAndAnEmptyListSelectsNothing) {
  QComboBox editable;
  editable.setEditable(true);
  // With an empty name the combo's own text becomes the name, prefix included, while the combo
  // goes on to show it without the prefix.
  editable.setEditText("DMS:Stock");
  std::string name;
  modODBCUtility::FillDMSDatabaseCombo(editable, name);
  EXPECT_EQ(name, "DMS:Stock");
  EXPECT_EQ(editable.currentText().toStdString(), "Stock");

  // Without entries there is no first one to fall back to, so the index must be -1 although a name
  // was asked for.
  scratch.remove("odbc.ini");
  QComboBox list;
  list.addItem("left over");
  std::string wanted = "Zeta";
  modODBCUtility::FillODBCDataSourceCombo(list, wanted);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.currentIndex(), -1);
}

// Dialogs go to a scripted backend here, so a test queues what the user does with a form before it
// makes the call that shows the form.
class Administrator : public DataSourceLists {
 protected:
  void SetUp() override {
    DataSourceLists::SetUp();
    platform::msgbox::setBackend(user_);
  }
  void TearDown() override { platform::msgbox::setBackend(nullptr); }
  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user_ =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
};

TEST_F(Administrator, RunsUntilTheUserClosesIt) {
  QWidget owner;
  bool sawIt = false;
  // A failed ASSERT in this lambda leaves only the lambda. The test itself would go on and fail
  // later, because sawIt stays false.
  user_->formActions.push_back([&](QDialog& form) {
    auto* administrator = dynamic_cast<frmODBCAdmin*>(&form);
    ASSERT_NE(administrator, nullptr);
    sawIt = administrator->logic().DataSources().size() == 3;
    administrator->findChild<QPushButton*>("cmdClose")->click();
  });
  EXPECT_TRUE(modODBCUtility::ShowODBCAdministrator(&owner));
  EXPECT_TRUE(sawIt);
  // An empty queue proves that the form was really shown and used up its scripted action.
  EXPECT_TRUE(user_->formActions.empty());
  EXPECT_EQ(user_->forms.size(), 1u) << "no error dialog after it";
}

TEST_F(Administrator, WithoutTheMachinesODBCFolderItTellsMessage1027) {
  const std::string moved = scratch.path() + ".away";
  std::filesystem::rename(scratch.path(), moved);
  QWidget owner;
  std::string shown, details;
  bool picture = false;
  user_->formActions.push_back([&](QDialog& form) {
    // The cast to a reference throws if another form appears, such as the administrator itself.
    auto& error = dynamic_cast<frmError&>(form);
    shown = error.lblError->text().toStdString();
    details = error.rtfDetails->toPlainText().toStdString();
    picture = !error.imgErrorType->pixmap().isNull();
  });
  const bool ran = modODBCUtility::ShowODBCAdministrator(&owner);
  // The folder goes back before the first check, since a failed ASSERT would end the test and
  // leave the shared folder missing for the tests after it.
  std::filesystem::rename(moved, scratch.path());
  EXPECT_FALSE(ran);
  ASSERT_EQ(user_->forms.size(), 1u);
  EXPECT_EQ(shown, "Failed to launch ODBC Administrator.");
  EXPECT_TRUE(picture) << "the information picture of type 3";
  EXPECT_NE(details.find(scratch.path()), std::string::npos) << details;
}

}  // namespace
