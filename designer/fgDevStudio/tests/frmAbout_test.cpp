// The about box offscreen: the version from the utility server, the build date, the legal texts,
// and the system information program found through the machine's two values; the button is off
// when there is no program, and starts the one found with no shell in between.
#include "forms/frmAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "dialogs_fixture.h"
#include "forms/clsAbout.h"
#include "forms/frmError.h"
#include "platform/shellexec.h"
#include "recording_shell.h"

namespace {

using dialogtest::as;
using platform::Registry;
namespace fs = std::filesystem;

// Drives the about box with simulated mouse and key events and checks its labels, its button state
// and the start requests it makes. A test first writes the machine values it needs and queues an
// action for a form it expects, then calls Display, during which the action runs on the shown
// form. The fixture's recording shell stands in as the launcher, so a click is judged by the
// request it leaves behind.
constexpr const char* kSystemInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char* kSharedToolsKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

// With withNul set, a zero byte and an "x" follow the text, so "ab" is stored as a, b, 0, x. A
// reader that took the whole data instead of stopping at the NUL would return a wrong path.
Registry::Value stringValue(const std::string& text, bool withNul = false) {
  Registry::Value value;
  value.type = Registry::REG_SZ;
  value.data.assign(text.begin(), text.end());
  if (withNul) value.data.insert(value.data.end(), {0, 'x'});
  return value;
}

class AboutBox : public dialogtest::DialogTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base setup returns here, before the recording shell is installed.
    ASSERT_NO_FATAL_FAILURE(DialogTest::SetUp());
    platform::ShellExec::setBackend(&shell);
  }
  void TearDown() override {
    // The backend is a pointer to a fixture member, so it must be withdrawn before the fixture is
    // destroyed.
    platform::ShellExec::setBackend(nullptr);
    DialogTest::TearDown();
  }
  // Creates the parent folders and a small file under the scratch folder, then returns its full
  // path, ready to be stored as a value or compared with a lookup result.
  std::string program(const std::string& relative) {
    const fs::path path = scratch_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    return path.string();
  }
  void set(const char* key, const char* name, const Registry::Value& value) {
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_EQ(Registry::setValue(Registry::Hive::LocalMachine, key, name, value), Registry::Success);
  }

  designertest::RecordingShell shell;
};

TEST_F(AboutBox, ShowsTheVersionAndStartsTheProgramOfThePathValue) {
  const std::string info = program("tools/msinfo");
  set(kSystemInfoKey, "PATH", stringValue(info, true));
  user_->formActions.push_back([&](QDialog& shown) {
    frmAbout& form = as<frmAbout>(shown);
    EXPECT_EQ(form.windowTitle(), "About Fieldgate Developer Studio");
    EXPECT_EQ(form.lblAppName->text(), "Fieldgate Developer Studio");
    EXPECT_TRUE(form.lblAppName->font().bold());
    EXPECT_EQ(form.lblVersion->text(), "6.0.506.0") << "four parts, zeros too";
    EXPECT_EQ(form.lblDate->text(), "2000-5-17");
    EXPECT_FALSE(form.lblLegalCopyright->text().isEmpty());
    EXPECT_FALSE(form.imgAbout->pixmap().isNull());
    EXPECT_TRUE(form.cmdSystemInfo->isEnabled());
    EXPECT_TRUE(form.cmdOK->isDefault());
    shoot(form, "frmAbout.png");
    QTest::mouseClick(form.cmdSystemInfo, Qt::LeftButton);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
  });
  frmAbout::Display(nullptr);
  ASSERT_EQ(shell.requests.size(), 1u);
  EXPECT_EQ(shell.requests[0].file, info) << "the value up to its NUL";
  EXPECT_TRUE(shell.requests[0].parameters.empty());
  EXPECT_EQ(shell.requests[0].show, 1);
  EXPECT_EQ(user_->forms, std::vector<std::string>{"About Fieldgate Developer Studio"});
}

TEST_F(AboutBox, TheSharedToolsFolderNamesTheProgramOrLeavesTheButtonOff) {
  const std::string folder = (scratch_ / "shared").string();
  fs::create_directories(folder);
  set(kSharedToolsKey, "MSINFO", stringValue(folder));
  EXPECT_EQ(clsAbout::SystemInfoPath(), folder) << "the folder itself when the program is not there";
  const std::string info = program("shared/MSINFO32.EXE");
  // The stored value has not changed since the last lookup, only the file has appeared, so this
  // also shows that the path is worked out on each call.
  EXPECT_EQ(clsAbout::SystemInfoPath(), info);
  // The program's own value comes first.
  const std::string own = program("own/msinfo");
  set(kSystemInfoKey, "PATH", stringValue(own));
  EXPECT_EQ(clsAbout::SystemInfoPath(), own);
}

TEST_F(AboutBox, WithoutTheProgramTheButtonIsOffAndTheBoxWorks) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const std::string folder = (scratch_ / "empty").string();
  fs::create_directories(folder);
  Registry::Value number;
  number.type = Registry::REG_DWORD;
  // The bytes are in little-endian order: 1F 2A 00 00 is 0x00002A1F, which is read back below as
  // "&h2A1F" without its leading zeros.
  number.data = {0x1F, 0x2A, 0, 0};
  const Case cases[] = {
      {"no values", [] {}},
      {"a path to nothing", [&] { set(kSystemInfoKey, "PATH", stringValue((scratch_ / "gone").string())); }},
      {"a folder without the program", [&] { set(kSharedToolsKey, "MSINFO", stringValue(folder)); }},
      {"a number", [&] { set(kSystemInfoKey, "PATH", number); }},
  };
  for (const Case& c : cases) {
    // Removes what the previous case wrote, so the cases do not affect each other. The result is
    // ignored because the key may not exist yet. The number case comes last, and its value is
    // still there for the read after the loop.
    Registry::deleteKey(Registry::Hive::LocalMachine, "SOFTWARE");
    c.arrange();
    user_->formActions.push_back([&](QDialog& shown) {
      frmAbout& form = as<frmAbout>(shown);
      // In the folder case the lookup yields the folder itself, as the test above shows, so a path
      // that exists is not enough to enable the button.
      EXPECT_FALSE(form.cmdSystemInfo->isEnabled()) << c.what;
      EXPECT_EQ(form.lblVersion->text(), "6.0.506.0") << c.what;
      QTest::mouseClick(form.cmdOK, Qt::LeftButton);
      EXPECT_FALSE(form.isVisible()) << c.what;
    });
    frmAbout::Display(nullptr);
  }
  // One name per case; an error dialog in any of them would add a fifth.
  EXPECT_EQ(user_->forms.size(), 4u) << "no error dialog";
  EXPECT_TRUE(shell.requests.empty());
  std::string text;
  ASSERT_TRUE(clsAbout::ReadMachineValue(kSystemInfoKey, "PATH", text));
  EXPECT_EQ(text, "&h2A1F");
}

TEST_F(AboutBox, AProgramThatCannotStartShowsTheErrorDialog) {
  set(kSystemInfoKey, "PATH", stringValue(program("tools/msinfo")));
  // Set before the box is shown, so the click inside the action already meets the refusal.
  shell.answer = platform::ShellExec::AccessDenied;
  std::string message;
  user_->formActions.push_back([&](QDialog& shown) {
    QTest::mouseClick(as<frmAbout>(shown).cmdSystemInfo, Qt::LeftButton);
  });
  // Actions are queued in the order the forms appear: the about box first, then the error dialog
  // that its click brings up.
  user_->formActions.push_back(
      [&](QDialog& shown) { message = as<frmError>(shown).lblError->text().toStdString(); });
  frmAbout::Display(nullptr);
  EXPECT_EQ(user_->forms, (std::vector<std::string>{"About Fieldgate Developer Studio", "Fieldgate Error"}));
  // The user sees the general text; the refusal code itself is not named in it.
  EXPECT_EQ(message, "Unknown error occurred.");
}

}  // namespace
