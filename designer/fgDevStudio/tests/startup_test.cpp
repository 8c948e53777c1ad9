// The start-up's pieces and the designer's global objects: the command line's model path, the
// default application folder, and the accessors with their trace lines.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "IMetaDataCache.h"
#include "ShellTestSupport.h"
#include "designer_fixture.h"
#include "platform/msgbox.h"
#include "shell/Application.h"
#include "shell/PlaceholderMainWindow.h"
#include "shell/clsSettings.h"
#include "shell/modFileSystem.h"
#include "shell/clsCustomClipboard.h"
#include "shell/modGlobal.h"
#include "shell/modMain.h"
#include "shell/modUtility.h"

namespace {

namespace fs = std::filesystem;
namespace mb = platform::msgbox;

class StartupTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    setenv("HOME", scratch_.c_str(), 1);
    user_->formActions.push_back([this](QDialog& form) {
      for (QLabel* label : form.findChildren<QLabel*>()) shown += label->text().toStdString() + "\n";
      form.reject();
    });
    mb::setBackend(user_);
    // The accessors keep their objects for the rest of the program: so does the window.
    static PlaceholderMainWindow* window = new PlaceholderMainWindow();
    modGlobal::SetMainWindow(window);
  }
  void TearDown() override {
    mb::setBackend(nullptr);
    ShellTest::TearDown();
  }
  std::shared_ptr<mb::ScriptedMessageBoxes> user_ = std::make_shared<mb::ScriptedMessageBoxes>();
  std::string shown;
};

TEST_F(StartupTest, CommandLineModelPath) {
  const std::string program = modFileSystem::ProgramFolder();
  const std::string bare = "fg_startup_" + std::to_string(getpid()) + ".fgm";
  std::ofstream(program + bare) << "x";
  const fs::path relative = fs::path("sub") / "app.fgm";
  fs::create_directories(scratch_ / "sub");
  std::ofstream(scratch_ / relative) << "x";
  const fs::path current = fs::current_path();
  fs::current_path(scratch_);
  // A bare name is the program folder's file; a path with a folder is taken as it is; the second
  // argument is ignored.
  EXPECT_EQ(modMain::ModelPathFromArguments({bare, "ignored.fgm"}), program + bare);
  EXPECT_EQ(modMain::ModelPathFromArguments({relative.string()}), (scratch_ / relative).string());
  EXPECT_EQ(modMain::ModelPathFromArguments({}), "");
  EXPECT_TRUE(user_->forms.empty());
  EXPECT_EQ(modMain::ModelPathFromArguments({"sub/missing.fgm"}), "");
  fs::current_path(current);
  fs::remove(program + bare);
  ASSERT_EQ(user_->forms.size(), 1u);
  EXPECT_NE(shown.find(modUtility::FormatResString(1041, "sub/missing.fgm")), std::string::npos);
}

TEST_F(StartupTest, DefaultApplicationFolderIsMadeOnceAndThenLeftAlone) {
  clsSettings& settings = modGlobal::gApplication().Settings();
  settings.DefaultAppFolder("");
  modMain::CreateDefaultAppFolder();
  const fs::path made = scratch_ / "Fieldgate Apps";
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_EQ(settings.DefaultAppFolder(), made.string());
  fs::remove(made);
  modMain::CreateDefaultAppFolder();
  EXPECT_FALSE(fs::exists(made));
  EXPECT_EQ(settings.DefaultAppFolder(), made.string());
}

TEST_F(StartupTest, AccessorsMakeTheirObjectOnceWithTheirTraceLines) {
  designertest::TraceCapture trace;
  Application& application = modGlobal::gApplication();
  IComDlg& dialogs = modGlobal::gComDlg();
  EXPECT_EQ(&modGlobal::gApplication(), &application);
  EXPECT_EQ(&modGlobal::gComDlg(), &dialogs);
  EXPECT_EQ(&application.MainWindow(), modGlobal::MainWindow());
  const auto count = [&](const std::string& line) { return std::count(trace.texts.begin(), trace.texts.end(), line); };
  // Made by an earlier test or now, and then never again.
  EXPECT_LE(count("Creating gApplication..."), 1);
  EXPECT_EQ(count("Creating gComDlg..."), count("gComDlg created."));
  EXPECT_EQ(count("Initializing gApplication..."), count("gApplication Initialized."));
  trace.texts.clear();
  modGlobal::gComDlg();
  modGlobal::gApplication();
  EXPECT_TRUE(trace.texts.empty());
}

TEST_F(StartupTest, MetadataCacheIsMadeOnceAfterTheOptionsWerePruned) {
  ASSERT_EQ(platform::comtest::regsvr(FG_AUTOMETADATACACHE_SERVER, ""), 0);
  designertest::TraceCapture trace;
  IMetaDataCache& cache = modGlobal::gCacheODBC();
  EXPECT_EQ(&modGlobal::gCacheODBC(), &cache);
  EXPECT_EQ(std::count(trace.texts.begin(), trace.texts.end(), "Creating gCacheODBC..."), 1);
  EXPECT_EQ(std::count(trace.texts.begin(), trace.texts.end(), "gCacheODBC created."), 1);
}

// The clipboard object is made once, and the designer's format is registered once under the
// name of string 4500, with their trace lines.
TEST_F(StartupTest, TheClipboardAndItsFormatAreMadeOnce) {
  designertest::TraceCapture trace;
  clsCustomClipboard& clipboard = modGlobal::gClipboard();
  const int16_t format = modGlobal::gCF_FGW();
  EXPECT_NE(format, 0);
  EXPECT_EQ(&modGlobal::gClipboard(), &clipboard);
  EXPECT_EQ(modGlobal::gCF_FGW(), format);
  const auto count = [&](const std::string& text) { return std::count(trace.texts.begin(), trace.texts.end(), text); };
  EXPECT_EQ(count("Creating gClipboard..."), 1);
  EXPECT_EQ(count("gClipboard created."), 1);
  EXPECT_EQ(count("Registering gCF_FGW [CF_FGW]"), 1);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(static_cast<uint16_t>(format)));
  EXPECT_EQ(count(std::string("gCF_FGW = ") + hex), 1);
}

}  // namespace
