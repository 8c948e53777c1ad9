/*
 * Runs the real Qt dialogs and plays the user. Since the backend's calls block until the dialog
 * closes, a test first arms onModal, then makes the call; the armed action runs inside the
 * dialog's event loop, notes what it shows, changes it and closes it. Values captured by reference
 * are compared once the call has returned. The fixture supplies a temporary folder with two files
 * and a visible owner window.
 */
#include "platform/qtdialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "platform/qtapplication.h"
#include "platform/window.h"

namespace fs = std::filesystem;
using namespace platform::dialogs;

namespace {

// Acts on the next modal dialog from inside its event loop, as a user would.
void onModal(std::function<void(QWidget*)> act) {
  // No dialog exists yet when this is armed, so the timer polls every 10 ms until one is modal. It
  // has no parent and deletes itself after use.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    // Stopped before acting, so that events processed during the action cannot fire it a second
    // time.
    timer->stop();
    timer->deleteLater();
    // The action has to close the dialog, or the blocked call under test never returns.
    act(dialog);
  });
  timer->start(10);
}

class QtDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "fgdialogs-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    std::ofstream(folder_ / "a.htm") << "a";
    std::ofstream(folder_ / "b.htm") << "b";
    owner_ = std::make_unique<QWidget>();
    owner_->show();
    // Lets the window system handle the show request before a test uses the window as an owner.
    platform::test::processEvents();
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
  std::unique_ptr<QWidget> owner_;
  // GoogleTest builds a new fixture object for each test, so each one gets its own backend.
  std::shared_ptr<DialogBackend> dialogs_ = makeQtDialogs();
};

TEST_F(QtDialogs, OpenWithSeveralFilesOwnedByTheWindow) {
  FileRequest request;
  request.owner = platform::windowHandle(owner_.get());
  request.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT;
  request.title = "Import pages";
  request.initialFolder = folder_.string();
  request.filters = parseFilter("Pages (*.htm)|*.htm|All Files (*.*)|*.*|||");
  request.filterIndex = 2;
  bool initSawWindow = false;
  // Checked inside the hook because the dialog's window is gone once openFile returns.
  request.onInit = [&](platform::WindowHandle dialog) { initSawWindow = platform::isWindow(dialog); };
  QString title, filter;
  QWidget* parent = nullptr;
  onModal([&](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    filter = dialog->selectedNameFilter();
    parent = dialog->parentWidget();
    // "fileNameEdit" is the object name Qt gives the name field in its own file dialog. Quoted
    // names separated by spaces select several files.
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"a.htm\" \"b.htm\"");
    // QFileDialog makes accept() protected; through the base class it is public and still
    // dispatches to the override.
    static_cast<QDialog*>(dialog)->accept();
  });
  FileAnswer answer = dialogs_->openFile(request);
  ASSERT_TRUE(answer.accepted);
  std::vector<std::string> expected{(folder_ / "a.htm").string(), (folder_ / "b.htm").string()};
  // The order of the selected files is not part of what is tested.
  std::sort(answer.paths.begin(), answer.paths.end());
  EXPECT_EQ(answer.paths, expected);
  EXPECT_EQ(title, "Import pages");
  EXPECT_EQ(filter, "All Files (*.*)");
  EXPECT_EQ(parent, owner_.get());
  EXPECT_TRUE(initSawWindow);
}

TEST_F(QtDialogs, SaveStartsWithTheNameAndACancelAnswersNothing) {
  FileRequest request;
  request.initialFolder = folder_.string();
  request.fileName = "new.htm";
  QString name;
  onModal([&](QWidget* widget) {
    name = widget->findChild<QLineEdit*>("fileNameEdit")->text();
    // The typed name is still in the field at this point, so the empty paths show that a cancel
    // discards it.
    qobject_cast<QDialog*>(widget)->reject();
  });
  FileAnswer answer = dialogs_->saveFile(request);
  EXPECT_FALSE(answer.accepted);
  EXPECT_TRUE(answer.paths.empty());
  EXPECT_EQ(name, "new.htm");
}

TEST_F(QtDialogs, ColourAndItsCustomColours) {
  std::array<uint32_t, 16> custom{};
  // Low byte first: this is red 0x33, green 0x22, blue 0x11, as firstCustom expects below.
  custom[0] = 0x00112233;
  ColorRequest request;
  request.flags = CC_RGBINIT;
  request.color = 0x00030201;
  request.customColors = &custom;
  QColor start, firstCustom;
  onModal([&](QWidget* widget) {
    auto* dialog = qobject_cast<QColorDialog*>(widget);
    start = dialog->currentColor();
    firstCustom = QColorDialog::customColor(0);
    // Changes a slot while the dialog is open; it must come back in custom[1] as 0x00665544.
    QColorDialog::setCustomColor(1, QColor(0x44, 0x55, 0x66));
    dialog->setCurrentColor(QColor(0x10, 0x20, 0x30));
    dialog->accept();
  });
  ColorAnswer answer = dialogs_->chooseColor(request);
  EXPECT_TRUE(answer.accepted);
  EXPECT_EQ(answer.color, 0x00302010u);
  EXPECT_EQ(start, QColor(1, 2, 3));
  EXPECT_EQ(firstCustom, QColor(0x33, 0x22, 0x11));
  EXPECT_EQ(custom[1], 0x00665544u);
}

TEST_F(QtDialogs, FontSizesTravelAsPointsAndPixels) {
  FontRequest request;
  request.font.faceName = "Sans Serif";
  request.font.height = -16;  // 12 points at 96 pixels per inch
  request.font.weight = 700;
  request.font.italic = true;
  request.pixelsPerInch = 96;
  QFont start;
  onModal([&](QWidget* widget) {
    auto* dialog = qobject_cast<QFontDialog*>(widget);
    start = dialog->currentFont();
    QFont chosen = start;
    // At 96 pixels per inch, 10 points is 13.33 pixels, hence the height of -13 and 100 tenths of
    // a point below.
    chosen.setPointSize(10);
    dialog->setCurrentFont(chosen);
    dialog->accept();
  });
  FontAnswer answer = dialogs_->chooseFont(request);
  ASSERT_TRUE(answer.accepted);
  // Styles depend on the fonts installed; sizes do not.
  EXPECT_DOUBLE_EQ(start.pointSizeF(), 12.0);
  EXPECT_EQ(answer.pointSizeTenths, 100);
  EXPECT_EQ(answer.font.height, -13);
  // The font system may substitute another family, so only its presence is checked.
  EXPECT_FALSE(answer.font.faceName.empty());
}

}  // namespace
