// One designer process saves its main window's placement, a splitter bar's place and its recent
// files; a fresh process on the same user hive gets the same placement, bar and list back.
#include <QWidget>

#include "ShellTestSupport.h"
#include "forms/ctlSplitter.h"
#include "platform/window.h"
#include "shell/clsMRUFileList.h"
#include "shell/clsSettings.h"

namespace {

using shelltest::ShellTest;
namespace fs = std::filesystem;

const QRect kPlacement(55, 44, 333, 222);
// A bar 120 pixels down and 300 wide in the script manager's pane container.
const int kBarTop = 120, kBarWidth = 300;

// The script manager's splitter bar, as the form sites it.
struct SplitterForm {
  SplitterForm() : container(&form), bar(&container) {
    form.setObjectName("frmScriptManager");
    bar.setName("ctlSplitter1");
  }
  QWidget form;
  QWidget container;
  ctlSplitter bar;
};
const std::vector<std::string> kOpened = {"/home/dev/Fieldgate Apps/One.fgm", "/home/dev/Two.fgm",
                                          "/srv/apps/Three.fgm"};

TEST(SettingsChild, DISABLED_SavesPlacementAndRecentFiles) {
  QWidget form;
  form.setObjectName("frmMain");
  form.setGeometry(kPlacement);
  clsSettings settings;
  settings.SaveFormState(form);
  SplitterForm panes;
  panes.bar.setTop(static_cast<float>(kBarTop * platform::twipsPerPixelY()));
  panes.bar.setWidth(static_cast<float>(kBarWidth * platform::twipsPerPixelX()));
  settings.SaveSplitterState(panes.bar);
  clsMRUFileList recent;
  settings.LoadMRUList(recent);
  recent.MaxFileCount(5);
  for (const std::string& file : kOpened) recent.AddFile(file);
  settings.SaveMRUList(recent);
}

TEST(SettingsChild, DISABLED_RestoresPlacementAndRecentFiles) {
  QWidget form;
  form.setObjectName("frmMain");
  clsSettings settings;
  settings.RestoreFormState(form);
  SplitterForm panes;
  settings.RestoreSplitterState(panes.bar);
  clsMRUFileList recent;
  settings.LoadMRUList(recent);
  std::ofstream out(std::getenv("FG_SHELLTEST_OUT"), std::ios::binary);
  const QRect placed = form.frameGeometry();
  out << placed.x() << "," << placed.y() << "," << placed.width() << "," << placed.height() << "\n";
  out << "bar " << panes.bar.y() << "," << panes.bar.width() << "\n";
  for (int32_t i = 1; i <= recent.FileCount(); ++i) out << recent.File(i) << "\n";
}

TEST_F(ShellTest, AFreshProcessRestoresThePlacementSplitterAndRecentFilesOfTheLastOne) {
  const std::string out = (scratch_ / "restored.txt").string();
  ASSERT_EQ(shelltest::runChild("SettingsChild.DISABLED_SavesPlacementAndRecentFiles", {}), 0);
  ASSERT_TRUE(fs::exists(userHive())) << "the saving process wrote the user hive";
  ASSERT_EQ(shelltest::runChild("SettingsChild.DISABLED_RestoresPlacementAndRecentFiles", {"FG_SHELLTEST_OUT=" + out}),
            0);
  EXPECT_EQ(shelltest::fileText(out), "55,44,333,222\nbar 120,300\n/srv/apps/Three.fgm\n/home/dev/Two.fgm\n"
                                      "/home/dev/Fieldgate Apps/One.fgm\n");
}

}  // namespace
