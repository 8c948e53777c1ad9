// The data-source administrator, offscreen: a data source added through its widgets is written
// for the machine and a real driver connects through it; removed, it is gone. Its rules for a new
// data source, and what it shows when one is refused.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "OdbcScratch.h"
#include "forms/frmODBCAdmin.h"
#include "platform/qtapplication.h"
#include "shell/modODBCUtility.h"

namespace {

using Names = std::vector<std::string>;

// Whether the driver manager connects through the data source (the SQLite driver makes the file).
bool connects(const std::string& dataSource) {
  // Both handles start as null, so the cleanup below works on known values even when an allocation
  // yields nothing.
  SQLHENV environment = SQL_NULL_HENV;
  SQLHDBC connection = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
  // The ODBC version must be set before a connection handle is allocated; without it the driver
  // manager refuses the allocation with a sequence error.
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
  // A named, writable string, because SQLDriverConnect takes a non-const pointer. SQL_NTS then
  // makes it read up to the terminating zero that data() guarantees.
  std::string text = "DSN=" + dataSource + ";";
  // With SQL_DRIVER_NOPROMPT an incomplete data source makes the call fail instead of opening a
  // dialog that nobody would answer.
  const bool connected = SQL_SUCCEEDED(SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                                        SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
  // A connection must be closed before its handle is freed, and the connection handle freed before
  // its environment. The order of these three lines follows from that.
  if (connected) SQLDisconnect(connection);
  SQLFreeHandle(SQL_HANDLE_DBC, connection);
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  return connected;
}

// Reads the first column from top to bottom, so a comparison checks the order of the rows as well
// as the names.
Names shownNames(const QTreeWidget& list) {
  Names names;
  for (int i = 0; i < list.topLevelItemCount(); ++i) names.push_back(list.topLevelItem(i)->text(0).toStdString());
  return names;
}

// Each test starts from one machine data source, Zeta, and an empty user file. The scratch folder
// is shared, so SetUp writes both files anew rather than relying on what the test before left.
class ODBCAdministrator : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.write("odbc.ini", "[Zeta]\nDriver=SQLite3\nDatabase=" + scratch.file("zeta.db") + "\n");
    scratch.write("user-odbc.ini", "");
  }
  // Finds a widget by type and object name and reports a missing one by that name. It uses EXPECT
  // because ASSERT returns without a value and cannot stand in a function that returns one.
  template <typename T>
  T* child(frmODBCAdmin& form, const char* name) {
    T* found = form.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  const odbcscratch::Folder& scratch = odbcscratch::folder();
};

TEST_F(ODBCAdministrator, AddsAndRemovesAMachineDataSource) {
  frmODBCAdmin form(nullptr);
  form.show();
  auto* list = child<QTreeWidget>(form, "lstSources");
  auto* add = child<QPushButton>(form, "cmdAdd");
  auto* remove = child<QPushButton>(form, "cmdRemove");
  auto* drivers = child<QComboBox>(form, "cmbDriver");
  EXPECT_EQ(shownNames(*list), Names{"Zeta"});
  EXPECT_EQ(drivers->count(), 2);
  EXPECT_FALSE(add->isEnabled()) << "no name yet";
  EXPECT_FALSE(remove->isEnabled()) << "nothing selected";

  child<QLineEdit>(form, "txtName")->setText("Orders");
  drivers->setCurrentText("SQLite3");
  // The blanks around the first equals sign and the empty line are deliberate: the file is later
  // searched for "Database=" without blanks, so the text must have been trimmed on its way there.
  child<QPlainTextEdit>(form, "txtAttributes")
      ->setPlainText(QString::fromStdString("Database = " + scratch.file("orders.db") + "\n\nTimeout=2000\n"));
  ASSERT_TRUE(add->isEnabled());
  add->click();
  EXPECT_EQ(child<QLabel>(form, "lblStatus")->text().toStdString(), "");
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(shownNames(*list), (Names{"Zeta", "Orders"}));
  // The new data source must also become the current row. The next check reads its driver column,
  // and the removal below acts on it without selecting anything first.
  ASSERT_NE(list->currentItem(), nullptr);
  EXPECT_EQ(list->currentItem()->text(1).toStdString(), "SQLite3");
  EXPECT_EQ(modODBCUtility::GetODBCDataSources(), (Names{"Zeta", "Orders"}));
  EXPECT_NE(scratch.read("odbc.ini").find("Database=" + scratch.file("orders.db")), std::string::npos);
  EXPECT_TRUE(connects("Orders"));
  EXPECT_EQ(scratch.read("user-odbc.ini"), "") << "nothing for the user alone";
  platform::test::processEvents();
  ASSERT_TRUE(form.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/frmODBCAdmin_added.png")));

  ASSERT_TRUE(remove->isEnabled());
  remove->click();
  EXPECT_EQ(shownNames(*list), Names{"Zeta"});
  EXPECT_EQ(modODBCUtility::GetODBCDataSources(), Names{"Zeta"});
  // The driver manager keeps what it read for a connection a while, so the file tells.
  EXPECT_EQ(scratch.read("odbc.ini").find("Orders"), std::string::npos) << scratch.read("odbc.ini");
}

// Names are compared without regard to case: "zeta" clashes with Zeta, and the message quotes the
// spelling that is stored, not the one typed.
TEST_F(ODBCAdministrator, ARefusedDataSourceIsToldAndNotWritten) {
  frmODBCAdmin form(nullptr);
  const std::string before = scratch.read("odbc.ini");
  child<QLineEdit>(form, "txtName")->setText("zeta");
  child<QComboBox>(form, "cmbDriver")->setCurrentText("SQLite3");
  child<QPushButton>(form, "cmdAdd")->click();
  EXPECT_EQ(child<QLabel>(form, "lblStatus")->text().toStdString(), "A data source named Zeta exists already.");
  EXPECT_EQ(child<QLineEdit>(form, "txtName")->text().toStdString(), "zeta") << "kept for a correction";
  EXPECT_EQ(scratch.read("odbc.ini"), before);
  form.show();
  platform::test::processEvents();
  ASSERT_TRUE(form.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/frmODBCAdmin_refused.png")));
}

TEST_F(ODBCAdministrator, RulesForANewDataSource) {
  // The rules are tested on the logic class alone, with no form. Refresh comes first because the
  // cases rely on Zeta being known as taken and SQLite3 as installed.
  clsODBCAdmin logic;
  logic.Refresh();
  struct Case {
    const char* name;
    const char* driver;
    const char* attributes;
    // The exact text expected from CheckNew; empty means the data source is accepted.
    std::string reason;
  };
  const Case cases[] = {
      {"Orders", "SQLite3", "Database=/tmp/o.db\nTimeout = 100", ""},
      {"", "SQLite3", "", "The data source needs a name."},
      {" Orders", "SQLite3", "", "The name  Orders is not a valid data source name."},
      {"Or[ders]", "SQLite3", "", "The name Or[ders] is not a valid data source name."},
      {"ZETA", "SQLite3", "", "A data source named Zeta exists already."},
      {"Orders", "NoSuchDriver", "", "Choose one of the installed drivers."},
      {"Orders", "SQLite3", "Database=/tmp/o.db\njust words", "Line 2 of the attributes is not key=value: just words"},
      {"Orders", "SQLite3", "=value", "Line 1 of the attributes is not key=value: =value"},
      {"Orders", "SQLite3", "[Other=x]", "The attribute name [Other is not allowed."},
      {"Orders", "SQLite3", ";Database=x", "The attribute name ;Database is not allowed."},
      {"Orders", "SQLite3", "driver=PostgreSQL Unicode",
       "The driver is chosen from the list, not given as an attribute."},
  };
  for (const Case& c : cases) EXPECT_EQ(logic.CheckNew(c.name, c.driver, c.attributes), c.reason) << c.name;
  // CheckNew accepted Orders in the first case, yet there is nothing to remove: checking a name
  // does not add it.
  EXPECT_EQ(logic.Remove("Orders"), "There is no data source named Orders.");
}

}  // namespace
