// The options dialog offscreen over a scratch user hive: what OK, Apply and Cancel leave in the
// registry, the workspace's one repaint with the new look, the samples the colour and font
// dialogs change, the tab it opens on and where the folder browser starts.
#include "forms/frmOptions.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <map>

#include "dialogs_fixture.h"
#include "forms/controls/TabStrip.h"
#include "forms/controls/UpDown.h"
#include "platform/com/bstr.h"
#include "platform/com/font.h"
#include "shell/clsSettings.h"
#include "shell/modUtility.h"

namespace {

using dialogtest::as;
using platform::Registry;
namespace fs = std::filesystem;
namespace dlg = platform::dialogs;

// Every value under the product key of the user hive, by "subkey\name".
using Values = std::map<std::string, std::vector<uint8_t>>;

// Walks the key depth first. The prefix grows with each level while the names stay relative to the
// starting key, so a value Name under the subkey Sub is entered as "Sub\Name" and one directly
// under the key as "Name".
void collect(const std::string& key, const std::string& prefix, Values& values) {
  std::string name;
  Registry::Value value;
  // Values are asked for by index until a call does not succeed, which ends the list. Nothing is
  // written meanwhile, so the indexes stay steady.
  for (uint32_t i = 0; Registry::enumValue(Registry::Hive::CurrentUser, key, i, name, value) == Registry::Success; ++i)
    values[prefix + name] = value.data;
  std::vector<std::string> keys;
  Registry::subKeys(Registry::Hive::CurrentUser, key, keys);
  for (const std::string& sub : keys) collect(key + "\\" + sub, prefix + sub + "\\", values);
}

// The values that differ (or are new) in after.
std::map<std::string, std::vector<uint8_t>> difference(const Values& before, const Values& after) {
  // A value counts as changed when it is new or its bytes differ. One that vanished is entered
  // under its name with " (removed)" added and no data, so it raises the count and cannot pass for
  // an ordinary change.
  std::map<std::string, std::vector<uint8_t>> changed;
  for (const auto& [name, data] : after) {
    const auto old = before.find(name);
    if (old == before.end() || old->second != data) changed[name] = data;
  }
  for (const auto& [name, data] : before)
    if (!after.count(name)) changed[name + " (removed)"] = {};
  return changed;
}

// Lays the number out as the registry stores it, lowest byte first: dword(2) gives 02 00 00 00.
std::vector<uint8_t> dword(uint32_t number) {
  return {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number >> 16),
          static_cast<uint8_t>(number >> 24)};
}
// The bytes of a string value without a terminating zero: "/usr/bin/bluefish" gives 17 bytes.
std::vector<uint8_t> text(const std::string& value) { return {value.begin(), value.end()}; }

// The caller owns the string that get_Name hands out, so it is copied first and then freed.
std::string fontName(IFont& font) {
  BSTR name = nullptr;
  font.get_Name(&name);
  std::string result = platform::fromBstr(name);
  SysFreeString(name);
  return result;
}

// The workspace graph's calls, in order.
class RecordingWorkspace final : public IOptionsWorkspace {
 public:
  // One line of text for each call, with its argument, so a whole repaint can be compared as a
  // list.
  std::vector<std::string> calls;
  void Redraw(bool redraw) override { calls.push_back(std::string("Redraw ") + (redraw ? "on" : "off")); }
  void BackColor(int32_t color) override { calls.push_back("BackColor " + std::to_string(color)); }
  void EdgeColor(int32_t color) override { calls.push_back("EdgeColor " + std::to_string(color)); }
  void NodeFontColor(int32_t color) override { calls.push_back("NodeFontColor " + std::to_string(color)); }
  void EdgeFontColor(int32_t color) override { calls.push_back("EdgeFontColor " + std::to_string(color)); }
  // Only the face name is kept, read during the call, so the recorder needs no reference to the
  // font afterwards.
  void NodeFont(IFont& font) override { calls.push_back("NodeFont " + fontName(font)); }
  void EdgeFont(IFont& font) override { calls.push_back("EdgeFont " + fontName(font)); }
  void ShowGrid(bool show) override { calls.push_back(std::string("ShowGrid ") + (show ? "on" : "off")); }
  void SnapToGrid(bool snap) override { calls.push_back(std::string("SnapToGrid ") + (snap ? "on" : "off")); }
  void GridSize(int32_t pixels) override { calls.push_back("GridSize " + std::to_string(pixels)); }
};

// Gives the tests a scratch hive that already holds the settings, a way to take snapshots of it,
// and a workspace that records its calls.
class OptionsDialog : public dialogtest::DialogTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp only returns from that function. This check stops here
    // too, before the product key is asked for.
    ASSERT_NO_FATAL_FAILURE(DialogTest::SetUp());
    product = shelltest::productKey();
    // Every setting stored once with its default, so that a difference shows what the dialog
    // changed rather than what it wrote for the first time.
    clsSettings settings;
    // Loading and applying at once writes back what was read. The workspace is null, so this
    // leaves no calls in the recorder.
    clsOptions::Apply(clsOptions::Load(settings), settings, nullptr);
  }
  // A snapshot of the values under the product key, to be compared with another one taken later.
  Values stored() const {
    Values values;
    collect(product, "", values);
    return values;
  }

  std::string product;
  RecordingWorkspace workspace;
};

// The registry is read three times: before the dialog, right after Apply, and after Cancel. The
// first two must differ in exactly the edited options, the last two not at all.
TEST_F(OptionsDialog, AppliedOptionsAreExactlyTheRegistryDifference) {
  const Values before = stored();
  // The values are read before the dialog opens, so the expectations below are relative to them
  // and hold whatever the defaults are.
  const bool grid = clsSettings().ShowGrid();
  const int32_t gridSize = clsSettings().GridSize();
  Values afterApply;
  // The action has to be queued before Display, which returns only once the dialog has closed.
  user_->formActions.push_back([&](QDialog& shown) {
    frmOptions& form = as<frmOptions>(shown);
    // On the button's mark: the rest of its width takes no click.
    QTest::mouseClick(form.optAppTest[2], Qt::LeftButton, {}, QPoint(6, form.optAppTest[2]->height() / 2));
    ASSERT_TRUE(form.optAppTest[2]->isChecked());
    form.chkIgnoreWarnings->click();
    form.tabMain->setTab(frmOptions::kFileLocations);
    form.txtHtmlEditor->setText("/usr/bin/bluefish");
    form.tabMain->setTab(frmOptions::kWorkspace);
    form.chkShowGrid->click();
    // Two steps of one each: the grid size must end exactly 2 above the value read before.
    form.UpDown1->Step(true);
    form.UpDown1->Step(true);
    QTest::mouseClick(form.cmdDone[1], Qt::LeftButton);
    // Taken while the dialog is still open, so it holds what Apply wrote and nothing that happens
    // at Cancel.
    afterApply = stored();
    // Changed after Apply and cancelled: not written.
    form.chkSnapToGrid->click();
    form.txtDefaultAppFolder->setText("/nowhere");
    QTest::mouseClick(form.cmdDone[2], Qt::LeftButton);
  });
  // Cancel gives 2 even though Apply has already written; OK gives 1.
  EXPECT_EQ(frmOptions::Display(nullptr, frmOptions::kGeneral, &workspace), 2);

  // The option button is stored by its index, so optAppTest[2] becomes 2. ShowGrid is the opposite
  // of its old value because the click toggled it.
  const std::map<std::string, std::vector<uint8_t>> expected = {
      {"TestSaveOption", dword(2)},
      {"IgnoreAppValidateWarnings", dword(1)},
      {"HtmlEditor", text("/usr/bin/bluefish")},
      {"ShowGrid", dword(grid ? 0 : 1)},
      {"GridSize", dword(static_cast<uint32_t>(gridSize + 2))},
  };
  const auto changed = difference(before, afterApply);
  std::string names;
  for (const auto& entry : changed) names += entry.first + " ";
  // The equal count together with the search below makes the comparison exact: each expected value
  // is found, and there is no room for another one. The names are printed to show which value is
  // too many or missing.
  ASSERT_EQ(changed.size(), expected.size()) << names;
  for (const auto& [name, data] : expected) {
    // The hive keeps each value under its own key path; compare by the value's name.
    auto found = std::find_if(changed.begin(), changed.end(), [&](const auto& entry) {
      // The backslash belongs to the comparison: without it a longer name that merely ends in the
      // same letters would match as well.
      return entry.first == name || entry.first.ends_with("\\" + name);
    });
    ASSERT_NE(found, changed.end()) << name;
    EXPECT_EQ(found->second, data) << name;
  }
  EXPECT_EQ(stored(), afterApply) << "Cancel wrote nothing more";
  EXPECT_EQ(std::count(workspace.calls.begin(), workspace.calls.end(), "Redraw off"), 1) << "one Apply, one repaint";
  // Drawing must be switched on again at the end, or the workspace would stay frozen after Apply.
  EXPECT_EQ(workspace.calls.back(), "Redraw on");
}

// OK alone has to do what Apply does: write the edits and repaint once, then close.
TEST_F(OptionsDialog, OkWritesEditsWithoutApplyAndRepaintsTheWorkspaceOnce) {
  user_->formActions.push_back([&](QDialog& shown) {
    frmOptions& form = as<frmOptions>(shown);
    form.chkReloadLastModel->click();
    form.tabMain->setTab(frmOptions::kWorkspace);
    // The state is set rather than toggled, so the calls expected below can say "on" and "off"
    // whatever the defaults are.
    form.chkSnapToGrid->setChecked(true);
    form.chkShowGrid->setChecked(false);
    QTest::mouseClick(form.cmdDone[0], Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
  });
  ASSERT_EQ(frmOptions::Display(nullptr, frmOptions::kGeneral, &workspace), 1);
  // Opened after the dialog has closed, to read what was stored and not what the form held.
  const clsSettings settings;
  EXPECT_TRUE(settings.ReloadLastModel());
  EXPECT_TRUE(settings.SnapToGrid());
  EXPECT_FALSE(settings.ShowGrid());
  const std::string font = fontName(*settings.PageLabelFont().get());
  const std::string linkFont = fontName(*settings.LinkLabelFont().get());
  // The order matters as well as the content. Redrawing goes off before the first property and on
  // after the last, so the nine changes between them cost a single repaint. The values come from
  // the settings, which ties the workspace to what was written.
  const std::vector<std::string> expected = {
      "Redraw off",
      "BackColor " + std::to_string(settings.ModelBackColor()),
      "EdgeColor " + std::to_string(settings.LinkColor()),
      "NodeFontColor " + std::to_string(settings.PageLabelFontColor()),
      "EdgeFontColor " + std::to_string(settings.LinkLabelFontColor()),
      "NodeFont " + font,
      "EdgeFont " + linkFont,
      "ShowGrid off",
      "SnapToGrid on",
      "GridSize " + std::to_string(settings.GridSize()),
      "Redraw on",
  };
  EXPECT_EQ(workspace.calls, expected);
}

TEST_F(OptionsDialog, TheBackgroundColourColoursTheFontSampleToo) {
  // The colour has red in its lowest byte, then green, then blue: 0x0000FFFF is red 255, green
  // 255, blue 0, the yellow that the samples are checked for.
  dialogs_->colorAnswers.push_back([](std::array<uint32_t, 16>&) { return dlg::ColorAnswer{true, 0x0000FFFF}; });
  user_->formActions.push_back([&](QDialog& shown) {
    frmOptions& form = as<frmOptions>(shown);
    form.tabMain->setTab(frmOptions::kWorkspace);
    QTest::mouseClick(form.cmdBackColor, Qt::LeftButton);
    EXPECT_EQ(form.picBackColor->palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_EQ(form.lblPageFont->palette().color(QPalette::Window), QColor(255, 255, 0));
    shoot(form, "frmOptions_workspace.png");
    QTest::mouseClick(form.cmdDone[0], Qt::LeftButton);
  });
  // Kept from before the dialog, because OK replaces the stored colour and the record is checked
  // against the old one.
  const int32_t previous = clsSettings().ModelBackColor();
  frmOptions::Display(nullptr, frmOptions::kGeneral, nullptr);
  ASSERT_EQ(dialogs_->records.size(), 1u);
  EXPECT_EQ(dialogs_->records[0].kind, "color");
  EXPECT_EQ(dialogs_->records[0].title, "Background Color");
  EXPECT_EQ(dialogs_->records[0].flags & 1u, 1u) << "opens on the given colour";
  // The dialog is given the translated colour, not the stored number, so the old setting goes
  // through the same translation before the comparison.
  EXPECT_EQ(static_cast<int32_t>(dialogs_->records[0].color), modUtility::TranslateColor(previous));
  EXPECT_EQ(clsSettings().ModelBackColor(), 0x0000FFFF);
}

TEST_F(OptionsDialog, AChosenPageFontRenewsTheSampleAndIsWritten) {
  dlg::FontAnswer answer;
  answer.accepted = true;
  answer.font.faceName = "DejaVu Serif";
  answer.font.weight = 700;
  answer.font.italic = true;
  // The size is in tenths of a point: 120 is the 12 pt. shown in the sample's text.
  answer.pointSizeTenths = 120;
  // Red is the lowest byte, so 0x000000FF appears in the sample as QColor(255, 0, 0).
  answer.color = 0x000000FF;
  dialogs_->fontAnswers.push_back(answer);
  user_->formActions.push_back([&](QDialog& shown) {
    frmOptions& form = as<frmOptions>(shown);
    form.tabMain->setTab(frmOptions::kWorkspace);
    QTest::mouseClick(form.cmdPageFont, Qt::LeftButton);
    EXPECT_EQ(form.lblPageFont->text().toStdString(), " 12 pt. DejaVu Serif");
    EXPECT_TRUE(form.lblPageFont->font().bold());
    EXPECT_EQ(form.lblPageFont->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QTest::mouseClick(form.cmdDone[0], Qt::LeftButton);
  });
  frmOptions::Display(nullptr, frmOptions::kGeneral, nullptr);
  ASSERT_EQ(dialogs_->records.size(), 1u);
  EXPECT_EQ(dialogs_->records[0].title, "Page Font");
  // Masking with the expected bits and comparing with the same bits demands that they are all set
  // while leaving the others open.
  EXPECT_EQ(dialogs_->records[0].flags & 0x800141u, 0x800141u);
  const clsSettings settings;
  EXPECT_EQ(fontName(*settings.PageLabelFont().get()), "DejaVu Serif");
  EXPECT_EQ(settings.PageLabelFontColor(), 0x000000FF);
}

// No answers are queued for the colour, font and file dialogs, so each comes back as cancelled.
// The samples and the typed path must then be what they were.
TEST_F(OptionsDialog, CancelledDialogsLeaveTheSamplesAndTexts) {
  user_->formActions.push_back([&](QDialog& shown) {
    frmOptions& form = as<frmOptions>(shown);
    const QString sample = form.lblPageFont->text();
    const QColor back = form.picBackColor->palette().color(QPalette::Window);
    form.tabMain->setTab(frmOptions::kWorkspace);
    QTest::mouseClick(form.cmdPageFont, Qt::LeftButton);
    QTest::mouseClick(form.cmdBackColor, Qt::LeftButton);
    form.tabMain->setTab(frmOptions::kFileLocations);
    // Typed just before browsing, so that a cancelled file dialog that emptied or replaced the box
    // would be noticed.
    form.txtHtmlTemplateFile->setText("/kept.htm");
    QTest::mouseClick(form.cmdBrowseForHtmlTemplateFile, Qt::LeftButton);
    EXPECT_EQ(form.lblPageFont->text(), sample);
    EXPECT_EQ(form.picBackColor->palette().color(QPalette::Window), back);
    EXPECT_EQ(form.txtHtmlTemplateFile->text(), "/kept.htm");
  });
  frmOptions::Display(nullptr, frmOptions::kGeneral, nullptr);
  // The records stand in the order of the clicks: font, colour, file. The file dialog is therefore
  // number 2.
  ASSERT_EQ(dialogs_->records.size(), 3u);
  EXPECT_EQ(dialogs_->records[2].title, "Choose Default HTML Template File");
  EXPECT_EQ(dialogs_->records[2].flags & 0x28380Cu, 0x28380Cu);
  EXPECT_EQ(dialogs_->records[2].filters,
            (std::vector<dlg::FileFilter>{{"Web Files (.htm;.html;.htx;.asp;.shtml)", "*.htm;*.html;*.htx;*.asp;*.shtml"},
                                          {"All Files (*.*)", "*.*"}}));
  EXPECT_EQ(user_->forms, std::vector<std::string>{"Options"}) << "no error dialog";
}

TEST_F(OptionsDialog, OpeningOnFileLocationsPutsTheCaretInTheEditorBox) {
  user_->formActions.push_back([&](QDialog& shown) {
    frmOptions& form = as<frmOptions>(shown);
    // The focus arrives through the event loop after the form is shown, so the test waits up to
    // two seconds for it instead of looking at once.
    platform::test::waitUntil([&] { return form.txtHtmlEditor->hasFocus(); }, std::chrono::seconds(2));
    EXPECT_EQ(form.tabMain->Tab(), frmOptions::kFileLocations);
    EXPECT_TRUE(form.txtHtmlEditor->hasFocus());
    EXPECT_TRUE(form.txtHtmlEditor->isEnabled());
    EXPECT_FALSE(form.chkReloadLastModel->isEnabled()) << "the hidden tabs' controls are disabled";
    EXPECT_FALSE(form.chkShowGrid->isEnabled());
    shoot(form, "frmOptions_filelocations.png");
    // Changing the tab has to enable the controls that were disabled while their tab was hidden.
    form.tabMain->setTab(frmOptions::kGeneral);
    EXPECT_TRUE(form.chkReloadLastModel->isEnabled());
    EXPECT_TRUE(form.optAppTest[1]->isChecked()) << "the default: prompt to save";
    shoot(form, "frmOptions_general.png");
  });
  frmOptions::Display(nullptr, frmOptions::kFileLocations, nullptr);
}

TEST_F(OptionsDialog, TheFolderBrowserStartsInTheTypedFolderOrTheProgramsFolder) {
  const std::string existing = (scratch_ / "apps").string();
  // The folder has to exist on disk: whether the typed path exists decides where the browser
  // starts.
  fs::create_directories(existing);
  // One answer for two clicks: the first browse returns /chosen, the second finds no answer and
  // counts as cancelled.
  dialogs_->folderAnswers.push_back({{}, {true, "/chosen"}});
  user_->formActions.push_back([&](QDialog& shown) {
    frmOptions& form = as<frmOptions>(shown);
    form.tabMain->setTab(frmOptions::kFileLocations);
    // The slash at the end is typed on purpose. The browser is expected to start in the same path
    // without it.
    form.txtDefaultAppFolder->setText(QString::fromStdString(existing + "/"));
    QTest::mouseClick(form.cmdBrowseForDefaultAppFolder, Qt::LeftButton);
    EXPECT_EQ(form.txtDefaultAppFolder->text(), "/chosen");
    // This folder was never created, so the browser falls back to the program's own folder, while
    // the typed text stays in the box after the cancel.
    form.txtDefaultAppFolder->setText(QString::fromStdString(existing + "/missing"));
    QTest::mouseClick(form.cmdBrowseForDefaultAppFolder, Qt::LeftButton);
    EXPECT_EQ(form.txtDefaultAppFolder->text().toStdString(), existing + "/missing") << "cancelled";
  });
  frmOptions::Display(nullptr, frmOptions::kGeneral, nullptr);
  ASSERT_EQ(dialogs_->records.size(), 2u);
  EXPECT_EQ(dialogs_->records[0].initialFolder, existing);
  EXPECT_EQ(dialogs_->records[0].title, "Browse for Default Application Folder");
  EXPECT_EQ(dialogs_->records[0].flags, 5u);
  EXPECT_EQ(dialogs_->records[1].initialFolder, QCoreApplication::applicationDirPath().toStdString());
}

// The size is rounded to whole points, not cut off: 8.25 becomes 8 and 9.75 becomes 10. The
// description starts with a blank.
TEST(OptionsFontDescription, BlankSizePtAndFace) {
  const std::pair<double, std::string> cases[] = {
      {8.25, " 8 pt. MS Sans Serif"}, {9.75, " 10 pt. MS Sans Serif"}, {12, " 12 pt. MS Sans Serif"}};
  for (const auto& [size, description] : cases) {
    QFont font("MS Sans Serif");
    // The floating-point setter is needed to keep the fractions that the rounding is tested with.
    font.setPointSizeF(size);
    EXPECT_EQ(clsOptions::FontDescription(font), description) << size;
  }
}

}  // namespace
