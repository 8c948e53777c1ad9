// The application folder's watch raises its change event on the watcher's own thread while the
// user-interface thread saves, closes and finally drops the application object.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ShellTestSupport.h"
#include "designer_fixture.h"
#include "editors/clsDesignerEditors.h"
#include "model_fixture.h"
#include "platform/msgbox.h"
#include "platform/qtapplication.h"
#include "shell/Application.h"
#include "shell/PlaceholderMainWindow.h"

namespace {

namespace fs = std::filesystem;

// Runs one application object through opening, saving, closing, reopening and destruction while a
// second thread keeps rewriting a page file in its folder. The environment registers three
// component servers before any test starts, and the fixture supplies the scratch folder where a
// helper first stores the model to open. The two threads share the folder path and the atomic stop
// flag.
class WatchServers final : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const char* server : {FG_AUTOMODEL_SERVER, FG_SUBCLASSER_LIBRARY, FG_GRAPHVIEW_LIBRARY})
      ASSERT_EQ(platform::comtest::regsvr(server, ""), 0) << server;
  }
};
// The comma expression registers the environment during static initialization and then yields
// true. GoogleTest takes ownership of the pointer, so nothing here deletes it.
const bool kWatchServers = (::testing::AddGlobalTestEnvironment(new WatchServers), true);

class FolderWatch : public shelltest::ShellTest {};

TEST_F(FolderWatch, ChangesArriveWhileTheApplicationIsSavedClosedAndDropped) {
  (void)kWatchServers;
  auto user = std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
  platform::msgbox::setBackend(user);
  clsDesignerEditors::Install();
  const fs::path folder = scratch_ / "Orders";
  const std::string model = (folder / "Orders.fgm").string();
  {
    // The helper lives only in this block, so it is gone before the shell opens the stored model.
    modeltest::App app(folder);
    app.complete();
    modAutomation::Check(app.model()->Store(modeltest::Bstr(model)));
  }
  auto window = std::make_unique<PlaceholderMainWindow>();
  auto application = std::make_unique<Application>();
  application->Init(*window);
  ASSERT_TRUE(application->FileOpen(model));

  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // The count bounds the thread: 400 writes with 5 ms pauses give about two seconds of changes
    // unless stop ends it sooner.
    for (int i = 0; i < 400 && !stop.load(); ++i) {
      std::ofstream(folder / "Entry.htm") << "edit " << i;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  EXPECT_TRUE(platform::test::waitUntil([&] { return application->FolderFilesChanged(); }));
  EXPECT_TRUE(application->Modified());
  EXPECT_TRUE(application->FileSave());
  EXPECT_TRUE(application->FileClose(false));
  ASSERT_TRUE(application->FileOpen(model));
  application.reset();  // the watch goes while the writer still writes
  stop.store(true);
  writer.join();
  window.reset();
  SetDesignerEditors(nullptr);
  platform::msgbox::setBackend(nullptr);
}

}  // namespace
