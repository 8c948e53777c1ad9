// The tool bar, status bar, image list, tabbed dialog, up-down and animation controls on
// offscreen forms, the clip opener, and a screenshot of a small form holding them all.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "forms/controls/Animation.h"
#include "forms/controls/ImageList.h"
#include "forms/controls/ListView.h"
#include "forms/controls/RichTextBox.h"
#include "forms/controls/StatusBar.h"
#include "forms/controls/TabStrip.h"
#include "forms/controls/Toolbar.h"
#include "forms/controls/UpDown.h"
#include "platform/com/bstr.h"
#include "platform/qtapplication.h"
#include "resources/designerClips.h"
#include "shell/modAnimationUtils.h"
#include "shell/modUtility.h"

namespace {

using platform::test::processEvents;
using platform::test::waitUntil;

// One solid colour, so that reading a single pixel is enough to tell which picture came back.
QPixmap swatch(QColor colour, int size = 16) {
  QPixmap picture(size, size);
  picture.fill(colour);
  return picture;
}

// The collection counts from 1 and the handle from 0, so the blue picture is item 3 here and image
// 2 behind the handle. Keys are matched without regard to letter case, and a picture added without
// a key answers with an empty one.
TEST(ImageListControl, PicturesByPositionAndKeyLiveBehindItsHandle) {
  ImageList list;
  list.ListImages().Add("NormalPage", swatch(Qt::gray, 32));
  list.ListImages().Add(swatch(Qt::green, 32));
  list.ListImages().Add("HardDrive16x16", swatch(Qt::blue, 32));
  // No size was set, so the first picture gave the list its own 32 pixels.
  EXPECT_EQ(list.ImageWidth(), 32);
  EXPECT_EQ(list.ListImages().Count(), 3);
  EXPECT_EQ(list.ListImages()("harddrive16x16").Index(), 3);
  EXPECT_EQ(list.ListImages()(2).Key(), "");
  EXPECT_EQ(list.ListImages()("NormalPage").Picture().toImage().pixelColor(4, 4), QColor(Qt::gray));
  // What a client of the handle sees is the control's pictures.
  const platform::ImageListHandle handle = list.hImageList();
  EXPECT_EQ(platform::imageListCount(handle), 3);
  EXPECT_EQ(platform::imageListImage(handle, 2)->pixelColor(1, 1), QColor(Qt::blue));
  // The key differs from NormalPage only in letter case and so counts as a duplicate. The
  // positions are 1 to 3, which makes 4 the first one past the end.
  EXPECT_THROW(list.ListImages().Add("normalpage", swatch(Qt::red, 32)), std::invalid_argument);
  EXPECT_THROW(list.ListImages().Item(4), std::invalid_argument);
  EXPECT_THROW(list.ListImages().Item("RecycleBin16x16"), std::invalid_argument);
  // Once the list holds pictures its size is fixed, and this is refused with a logic_error, unlike
  // the invalid_argument of a bad key or position.
  EXPECT_THROW(list.setImageWidth(16), std::logic_error);
  list.ListImages().Clear();
  // Clear empties the image list behind the handle but keeps the handle itself, so a control that
  // was given it earlier stays connected.
  EXPECT_EQ(list.hImageList(), handle);
  EXPECT_EQ(platform::imageListCount(handle), 0);
}

TEST(ImageListControl, SizeSetBeforeTheFirstPictureWins) {
  ImageList list;
  list.setImageWidth(16);
  list.setImageHeight(16);
  list.ListImages().Add(swatch(Qt::red, 32));
  // The 32 pixel picture comes back at 16 by 16: a size set on the empty list is kept, and the
  // pictures are fitted to it.
  EXPECT_EQ(list.ListImages()(1).Picture().size(), QSize(16, 16));
}

TEST(ToolbarControl, AClickRaisesButtonClickWithTheButtonAfterACheckButtonFlips) {
  Toolbar bar;
  ImageList pictures;
  pictures.ListImages().Add(swatch(Qt::red));
  pictures.ListImages().Add(swatch(Qt::blue));
  bar.setImageList(&pictures);
  // The last argument is the picture's position in the list, counted from 1. The returned
  // reference is still used after more buttons are added, so adding one must not move those
  // already there.
  ToolbarButton& run = bar.Buttons().Add("Run", tbrDefault, 1);
  // A separator takes a position too, which is why the check button after it reports index 3.
  bar.Buttons().Add("", tbrSeparator);
  ToolbarButton& manager = bar.Buttons().Add("DynamoManager", tbrCheck, 2);
  manager.setToolTipText("Dynamo Manager");
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  std::vector<std::pair<int32_t, int32_t>> clicks;  // index, value seen by the handler
  // The value is read inside the handler and not after the click, which proves that a check button
  // has already flipped when the event is raised.
  bar.addButtonClick([&](ToolbarButton& Button) { clicks.emplace_back(Button.Index(), Button.Value()); });
  auto click = [&](ToolbarButton& button) {
    // A button is no widget itself; the one to click is looked up through its action. A failed
    // ASSERT here leaves only the lambda, not the test.
    QWidget* widget = bar.widgetForAction(button.action());
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
    processEvents();
  };
  click(run);
  click(manager);
  click(manager);
  ASSERT_EQ(clicks.size(), 3u);
  // The plain button reports 0. The check button reports 1 on its first click and 0 on its second.
  EXPECT_EQ(clicks[0], std::make_pair(1, 0));
  EXPECT_EQ(clicks[1], std::make_pair(3, 1));
  EXPECT_EQ(clicks[2], std::make_pair(3, 0));
  // Released by code (a tool window closing): no click.
  manager.setValue(tbrPressed);
  // Setting the value changes the state without raising ButtonClick, so the count stays at 3.
  manager.setValue(tbrUnpressed);
  EXPECT_EQ(clicks.size(), 3u);
  // A disabled or hidden button takes no click.
  run.setEnabled(false);
  click(run);
  EXPECT_EQ(clicks.size(), 3u);
  EXPECT_EQ(&bar.Buttons()("dynamomanager"), &manager);
  EXPECT_EQ(bar.Buttons()(3).ToolTipText(), "Dynamo Manager");
  EXPECT_FALSE(run.action()->icon().isNull());
  // Refused because "Run" is taken and letter case does not tell keys apart.
  EXPECT_THROW(bar.Buttons().Add("run"), std::invalid_argument);
  EXPECT_THROW(bar.Buttons().Item(4), std::invalid_argument);
}

TEST(StatusBarControl, PanelsShowTextAndPicturesAndTheSimpleStyleOneText) {
  StatusBar bar;
  bar.resize(400, 24);
  Panel& message = bar.Panels().Add("", "Ready");
  message.setAutoSize(sbrSpring);
  Panel& activity = bar.Panels().Add("activity");
  // Added without a key, this panel can be reached only by its position or by the reference kept
  // here.
  Panel& clock = bar.Panels().Add();
  clock.setStyle(sbrTime);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  EXPECT_EQ(bar.Panels()(1).Text(), "Ready");
  message.setText("Loading /apps/demo.fgm");
  EXPECT_EQ(message.Text(), "Loading /apps/demo.fgm");
  activity.setPicture(swatch(Qt::darkGreen));
  EXPECT_FALSE(bar.Panels()("ACTIVITY").Picture().isNull());
  // The panel shows its picture in a QLabel. The check takes the first label found under the
  // panel's widget, so it depends on the picture's label coming before any other.
  auto* shown = activity.widget()->findChildren<QLabel*>().front();
  EXPECT_TRUE(shown->isVisible());
  activity.setPicture(QPixmap());
  // An empty picture hides the label, so it takes no room in the panel.
  EXPECT_FALSE(shown->isVisible());
  // The clock shows the time and keeps it against texts.
  EXPECT_FALSE(clock.Text().empty());
  clock.setText("not a time");
  EXPECT_NE(clock.Text(), "not a time");

  // The simple style hides the panels but does not discard them: going back to the normal style
  // shows the same message panel again.
  bar.setStyle(sbrSimple);
  bar.setSimpleText("42");
  EXPECT_EQ(bar.SimpleText(), "42");
  EXPECT_FALSE(message.widget()->isVisible());
  bar.setStyle(sbrNormal);
  EXPECT_TRUE(message.widget()->isVisible());
  EXPECT_THROW(bar.Panels().Item(4), std::invalid_argument);
}

TEST(UpDownControl, StepsItsBuddysNumberWithinTheRange) {
  QWidget form;
  auto* box = new QLineEdit(&form);
  // Read-only stops typing only. The arrows and the form can still set the text by code.
  box->setReadOnly(true);
  auto* arrows = new UpDown(&form);
  arrows->setGeometry(100, 0, 17, 24);
  arrows->setMin(5);
  arrows->setMax(20);
  arrows->setIncrement(5);
  arrows->setBuddyControl(box);
  // Joining the box writes the current number into it at once. That is 5, since the range set
  // before does not admit anything lower.
  EXPECT_EQ(box->text(), "5");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  int changes = 0;
  arrows->addChange([&] { ++changes; });
  // The form put a number into the box: the arrows step from it.
  box->setText("10");
  // The step starts from the text in the box, not from the number last held: 10 plus 5 gives 15.
  QTest::mouseClick(arrows->upArrow(), Qt::LeftButton);
  EXPECT_EQ(arrows->Value(), 15);
  EXPECT_EQ(box->text(), "15");
  QTest::mouseClick(arrows->upArrow(), Qt::LeftButton);
  // The second click would go from 20 to 25 and is held at the maximum of 20.
  QTest::mouseClick(arrows->upArrow(), Qt::LeftButton);
  EXPECT_EQ(arrows->Value(), 20);
  EXPECT_EQ(box->text(), "20");
  QTest::mouseClick(arrows->downArrow(), Qt::LeftButton);
  EXPECT_EQ(box->text(), "15");
  // Four clicks but three changes, to 15, 20 and back to 15. The click that was held at the
  // maximum raises none.
  EXPECT_EQ(changes, 3);
  arrows->setValue(-3);
  // A value below the range is raised to the minimum and not refused.
  EXPECT_EQ(arrows->Value(), 5);
  box->setText("none");
  arrows->Step(true);
  // Text that is no number does not stop the stepping: 5 was held before it, and one step up gives
  // 10.
  EXPECT_EQ(arrows->Value(), 10);
}

TEST(TabStripControl, ControlsOfHiddenTabsStandLeftOfTheEdge) {
  TabStrip tabs;
  tabs.resize(300, 200);
  tabs.setTabs(3);
  // Tabs are numbered from 0, unlike the buttons, panels and pictures, which count from 1.
  tabs.setTabCaption(0, "General");
  tabs.setTabCaption(1, "File Locations");
  tabs.setTabCaption(2, "Workspace");
  auto* general = new QLabel("general");
  auto* files = new QLabel("files");
  tabs.PlaceControl(0, general, 10, 40);
  tabs.PlaceControl(1, files, 10, 40);
  std::vector<int32_t> previous;
  tabs.addClick([&](int32_t PreviousTab) { previous.push_back(PreviousTab); });
  tabs.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
  EXPECT_EQ(tabs.Tab(), 0);
  EXPECT_EQ(general->x(), 10);
  // A control on a tab that is not in front is moved to a negative x. Code that asks where a
  // control stands must therefore allow for its tab being behind.
  EXPECT_LT(files->x(), 0);
  tabs.setTab(1);
  EXPECT_EQ(tabs.Tab(), 1);
  EXPECT_LT(general->x(), 0);
  EXPECT_EQ(files->x(), 10);
  // Click passes the tab that was left, here 0, and not the new one. Showing the strip with its
  // first tab raised no click.
  EXPECT_EQ(previous, std::vector<int32_t>{0});
  // A disabled or hidden tab cannot be chosen.
  tabs.setTabEnabled(2, false);
  tabs.setTab(2);
  EXPECT_EQ(tabs.Tab(), 1);
  // Enabled again before it is hidden, so that the second refusal can come only from the hidden
  // state.
  tabs.setTabEnabled(2, true);
  tabs.setTabVisible(2, false);
  tabs.setTab(2);
  EXPECT_EQ(tabs.Tab(), 1);
  EXPECT_FALSE(tabs.TabVisible(2));
  EXPECT_EQ(tabs.TabCaption(1), "File Locations");
}

// A VT_I4 variant owns no memory, so callers may pass the result on without a VariantClear.
VARIANT number(int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

TEST(AnimationControl, OpensTheProgramsClipAndPlaysItsFrames) {
  Animation clip;
  clip.resize(120, 60);
  clip.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&clip));
  EXPECT_TRUE(modAnimationUtils::OpenAnimation(clip.hWnd(), number(designerClips::kFetchMetadata),
                                               designerClips::kProgramInstance));
  EXPECT_GT(clip.FrameCount(), 1);
  // Opening only loads the frames; with AutoPlay off nothing runs until Play.
  EXPECT_FALSE(clip.Playing());
  clip.Play();
  // Frames advance while events are processed, so the test waits for frame 3 or later; asking for
  // exactly 3 could miss it.
  EXPECT_TRUE(waitUntil([&] { return clip.CurrentFrame() >= 3; }));
  clip.Stop();
  const int32_t stopped = clip.CurrentFrame();
  processEvents();
  EXPECT_EQ(clip.CurrentFrame(), stopped);

  // Played once through the message: it ends on its last frame.
  platform::sendMessage(clip.hWnd(), ACM_PLAY, 1, platform::makeLParam(0, -1));
  EXPECT_TRUE(waitUntil([&] { return !clip.Playing(); }));
  EXPECT_EQ(clip.CurrentFrame(), clip.FrameCount() - 1);

  // Opened with play-on-open, it runs at once.
  clip.setAutoPlay(true);
  EXPECT_EQ(platform::sendMessage(clip.hWnd(), ACM_OPEN, designerClips::kProgramInstance, designerClips::kFetchMetadata), 1);
  EXPECT_TRUE(clip.Playing());
  clip.Close();
  EXPECT_EQ(clip.FrameCount(), 0);
}

// Counts the open messages that reach a control.
int32_t g_opens = 0;
int32_t g_previousProcedure = 0;
// A window procedure is a plain function that cannot capture anything, so the count and the
// procedure to call next are globals. Passing every message on keeps the control working while it
// is watched.
int32_t countingProcedure(platform::WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  if (message == ACM_OPEN) ++g_opens;
  return platform::callWindowProcedure(g_previousProcedure, window, message, wParam, lParam);
}

TEST(AnimationControl, OpenAnimationTakesNumbersAndFileNamesAndNothingElse) {
  Animation clip;
  g_opens = 0;
  g_previousProcedure = platform::setWindowProcedure(clip.hWnd(), &countingProcedure);
  // A reference, so opens follows the counter as messages arrive.
  const int32_t& opens = g_opens;

  // Another module has no clip 150; the program has no clip 151.
  EXPECT_FALSE(modAnimationUtils::OpenAnimation(clip.hWnd(), number(150), 7));
  EXPECT_FALSE(modAnimationUtils::OpenAnimation(clip.hWnd(), number(151), designerClips::kProgramInstance));
  // Both failed calls still sent an open message: it was the control that found no clip, not the
  // function that refused the argument.
  EXPECT_EQ(opens, 2);

  // A file of frames by its name; a file that is none fails.
  const QString file = QDir(QString::fromStdString(platform::test::artifactFolder())).filePath("clip_frames.gif");
  // GIF is tried first and PNG serves where it cannot be written. The name ends in .gif either
  // way, so in the second case it does not match the content.
  ASSERT_TRUE(designerClips::Frames(designerClips::kProgramInstance, 150).front().save(file, "GIF") ||
              designerClips::Frames(designerClips::kProgramInstance, 150).front().save(file, "PNG"));
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = platform::toBstr(file.toStdString());
  EXPECT_TRUE(modAnimationUtils::OpenAnimation(clip.hWnd(), name, 0));
  EXPECT_EQ(clip.FrameCount(), 1);
  // Frees the string and sets the type back to empty, so the type has to be set again before the
  // variant takes the next name.
  VariantClear(&name);
  name.vt = VT_BSTR;
  name.bstrVal = platform::toBstr("/nonexistent/clip.avi");
  EXPECT_FALSE(modAnimationUtils::OpenAnimation(clip.hWnd(), name, 0));
  VariantClear(&name);
  // The two file names add two messages to the earlier two, the missing file included.
  EXPECT_EQ(opens, 4);

  // Neither number nor text: nothing is sent.
  VARIANT other;
  VariantInit(&other);
  other.vt = VT_R8;
  // The number equals that of an existing clip, yet it is refused: the variant's type decides, not
  // its value.
  other.dblVal = 150.0;
  EXPECT_FALSE(modAnimationUtils::OpenAnimation(clip.hWnd(), other, designerClips::kProgramInstance));
  other.vt = VT_EMPTY;
  EXPECT_FALSE(modAnimationUtils::OpenAnimation(clip.hWnd(), other, designerClips::kProgramInstance));
  EXPECT_EQ(opens, 4);
  // The control gets its own procedure back before it is destroyed at the end of the test.
  platform::setWindowProcedure(clip.hWnd(), platform::procedureFromValue(g_previousProcedure));
}

// A small form with every control, for the eye: build/test-artifacts/controls_form.png.
TEST(ControlsForm, Screenshot) {
  QWidget form;
  form.setWindowTitle("Controls");
  form.resize(560, 360);
  ImageList pictures;
  const QColor colours[] = {Qt::darkBlue, Qt::darkGreen, Qt::darkRed, Qt::darkYellow};
  for (const QColor& colour : colours) pictures.ListImages().Add(swatch(colour));

  auto* bar = new Toolbar(&form);
  bar->setImageList(&pictures);
  bar->Buttons().Add("New", tbrDefault, 1);
  bar->Buttons().Add("Open", tbrDefault, 2);
  bar->Buttons().Add("", tbrSeparator);
  // Add returns the new button, so its state can be set in the same statement.
  bar->Buttons().Add("DynamoManager", tbrCheck, 3).setValue(tbrPressed);
  bar->Buttons().Add("Run", tbrDefault, 4).setEnabled(false);
  bar->setGeometry(0, 0, 560, 28);

  auto* list = new ListView(&form);
  list->setGeometry(4, 32, 300, 150);
  list->setSmallIcons(&pictures);
  ImageList marks;
  marks.ListImages().Add(swatch(Qt::red, 12));
  marks.ListImages().Add(swatch(Qt::blue, 12));
  list->setColumnHeaderIcons(&marks);
  list->ColumnHeaders().Add("Name", 1800);
  list->ColumnHeaders().Add("Data Source", 1500);
  list->ColumnHeaders().Add("Description", 1200);
  const char* rows[][3] = {{"Customers", "None", "All customers"}, {"Orders", "Sales", "Open orders"},
                           {"Regions", "DMS", "Sales regions"}, {"10", "None", "sorts before 9"}, {"9", "None", ""}};
  for (const auto& row : rows) {
    ListItem& item = list->ListItems().Add(row[0]);
    // The count already includes the new item, so the five rows get pictures 2, 3, 4, 1 and 2,
    // always within the list's 1 to 4.
    item.setSmallIcon(1 + list->ListItems().Count() % 4);
    item.setSubItems(1, row[1]);
    item.setSubItems(2, row[2]);
  }
  list->setSorted(true);
  modUtility::SetColumnHeaderIcon(list->hWnd(), 1, 2);
  // The item is found by its text, so it does not matter that sorting has changed its position.
  modUtility::SelectListItem(*list, "Orders");

  auto* text = new RichTextBox(&form);
  text->setGeometry(310, 32, 246, 150);
  text->setText("SELECT Name, Region\r\nFROM Customers\r\nWHERE Region = 'North'");
  // Colour and weight apply to the selection, so start and length come first. The length of 9
  // covers the word Customers, and the start goes back to 0 once it is formatted.
  text->setSelStart(text->Text().find("Customers"));
  text->setSelLength(9);
  text->setSelColor(255);
  text->setSelBold(true);
  text->setSelStart(0);

  auto* tabs = new TabStrip(&form);
  tabs->setGeometry(4, 188, 300, 140);
  tabs->setTabs(2);
  tabs->setTabCaption(0, "Workspace");
  tabs->setTabCaption(1, "General");
  auto* label = new QLabel("Grid size:");
  // Positions count from the top of the strip, tabs included, so the tab height is added to land
  // on the page below them.
  tabs->PlaceControl(0, label, 12, tabs->TabHeight() + 16);
  auto* grid = new QLineEdit;
  grid->setAlignment(Qt::AlignRight);
  grid->setReadOnly(true);
  grid->resize(50, 24);
  tabs->PlaceControl(0, grid, 90, tabs->TabHeight() + 12);
  auto* arrows = new UpDown;
  // The box is 50 wide and starts at 90, so 141 leaves a gap of one pixel before the arrows.
  tabs->PlaceControl(0, arrows, 141, tabs->TabHeight() + 12);
  arrows->setMin(5);
  arrows->setMax(100);
  arrows->setBuddyControl(grid);
  arrows->setValue(20);
  tabs->PlaceControl(1, new QLabel("hidden page"), 12, tabs->TabHeight() + 16);

  auto* clip = new Animation(&form);
  clip->setGeometry(320, 200, 120, 60);
  modAnimationUtils::OpenAnimation(clip->hWnd(), number(designerClips::kFetchMetadata), designerClips::kProgramInstance);
  // Start and end are the same frame, so the clip stands still and looks alike in each screenshot.
  clip->Play(1, 6, 6);

  auto* status = new StatusBar(&form);
  status->setGeometry(0, 334, 560, 26);
  status->Panels().Add("", "Loading /apps/demo.fgm").setAutoSize(sbrSpring);
  status->Panels().Add().setPicture(swatch(Qt::darkGray));
  status->Panels().Add().setStyle(sbrTime);

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  processEvents();
  const QString path = QDir(QString::fromStdString(platform::test::artifactFolder())).filePath("controls_form.png");
  // The test fails only if the picture cannot be saved. Its content is not compared, and the clock
  // panel would differ between runs.
  ASSERT_TRUE(form.grab().save(path));
}

}  // namespace
