/*
 * Lets the user edit the program's options on three tabs and writes them back through clsOptions.
 * Display creates the form, LoadSettings fills it before it is shown, and Values gathers
 * everything again when OK or Apply calls ApplySettings. Texts and check marks live in the
 * controls themselves, while colors and fonts live in members, and the samples on the form merely
 * show them. Code that changes such a member therefore has to call ShowColors or
 * ShowFontDescription afterwards. Button handlers run inside Guarded, which turns exceptions into
 * an error dialog.
 */
#include "forms/frmOptions.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <exception>

#include "forms/controls/TabStrip.h"
#include "forms/controls/UpDown.h"
#include "forms/frmError.h"
#include "forms/modCommonDialogs.h"
#include "forms/modFormLayout.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/clsSettings.h"
#include "shell/modFileSystem.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

using modFormLayout::named;
using modFormLayout::px;
using modFormLayout::py;

namespace {

// The lowest byte is red and the third is blue: 0xFF8000 gives red 0, green 128, blue 255. A
// negative result from TranslateColor becomes an invalid QColor.
QColor colorOf(int32_t color) {
  const int32_t rgb = modUtility::TranslateColor(static_cast<uint32_t>(color));
  return rgb < 0 ? QColor() : QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Style sheets want the opposite byte order, which name() supplies: 0xFF8000 becomes "#0080ff".
QString colorCss(int32_t color) { return colorOf(color).name(); }

constexpr int32_t kColorFlags = 1;
constexpr int32_t kFontFlags = 0x800141;
constexpr int32_t kFileFlags = 0x28380C;
constexpr int32_t kFolderFlags = 5;

}  // namespace

// Keeps a std::exception thrown by a handler from travelling up into Qt's event loop, which does
// not support that. The rest of the body is skipped, so steps that must happen only on success
// belong after the call that can fail.
template <class Body>
void frmOptions::Guarded(Body body) {
  try {
    body();
  } catch (const std::exception& error) {
    frmError::Display(1, 1024, error.what());
  }
}

// Only builds and connects the controls; the values come later from LoadSettings. workspace is
// kept as a plain pointer and handed to clsOptions::Apply.
frmOptions::frmOptions(QWidget* owner, IOptionsWorkspace* workspace)
    : QDialog(owner, modFormLayout::kFixedDialog),
      workspace_(workspace) {
  setObjectName("frmOptions");
  setWindowTitle("Options");
  setFixedSize(px(5610), py(4965));

  tabMain = named(new TabStrip(this), "tabMain");
  tabMain->setGeometry(px(120), py(120), px(5265), py(4215));
  tabMain->setTabs(3);
  tabMain->setTabCaption(kGeneral, "General");
  tabMain->setTabCaption(kFileLocations, "File Locations");
  tabMain->setTabCaption(kWorkspace, "Workspace");
  // Vertical positions on a tab count from here, below the row of tab captions.
  const int top = tabMain->TabHeight() + py(120);
  // Sizes a control, puts it on its tab and records the pair in tabControls_ for
  // EnableTabControls. Controls inside a group box are not recorded, because Qt disables them
  // together with the box. A new control placed directly on a tab has to go through here, or it
  // would stay enabled while another tab is shown.
  auto place = [&](int32_t tab, QWidget* control, int32_t left, int32_t y, int32_t width, int32_t height) {
    control->resize(px(width), py(height));
    tabMain->PlaceControl(tab, control, px(left), top + py(y));
    tabControls_.emplace_back(tab, control);
  };

  // General
  chkReloadLastModel = named(new QCheckBox("Reload most recent application at startup"), "chkReloadLastModel");
  place(kGeneral, chkReloadLastModel, 240, 0, 4800, 285);
  chkIgnoreWarnings = named(new QCheckBox("Ignore warnings while verifying application"), "chkIgnoreWarnings");
  place(kGeneral, chkIgnoreWarnings, 240, 330, 4800, 285);
  chkSendDeletedPagesToRecycleBin =
      named(new QCheckBox("Send deleted pages to Recycle Bin"), "chkSendDeletedPagesToRecycleBin");
  place(kGeneral, chkSendDeletedPagesToRecycleBin, 240, 660, 4800, 285);
  auto* frame2 = named(new QGroupBox("When an application runs:"), "Frame2");
  place(kGeneral, frame2, 240, 1050, 4800, 1335);
  const char* testCaptions[] = {"Save changes", "Prompt to save changes", "Don't save changes"};
  // The index of a button is the value of testSaveOption, so reordering the captions would change
  // the meaning of saved settings. The shared parent frame2 makes the three exclude each other.
  for (int i = 0; i < 3; ++i) {
    optAppTest[i] = new QRadioButton(testCaptions[i], frame2);
    optAppTest[i]->setObjectName(QString("optAppTest_%1").arg(i));
    optAppTest[i]->setGeometry(px(240), py(300 + 330 * i), px(4400), py(285));
  }
  // Stays in force when LoadSettings finds a number outside 0 to 2.
  optAppTest[1]->setChecked(true);
  auto* label4 = named(new QLabel("Script error highlight color:"), "Label4");
  place(kGeneral, label4, 240, 2580, 2400, 285);
  txtScriptErrorColour = named(new QLineEdit("Script Error"), "txtScriptErrorColour");
  txtScriptErrorColour->setReadOnly(true);
  place(kGeneral, txtScriptErrorColour, 240, 2900, 2400, 330);
  cmdErrorColour = named(new QPushButton("&Change..."), "cmdErrorColour");
  place(kGeneral, cmdErrorColour, 2760, 2900, 1215, 345);

  // File Locations
  struct FileRow {
    const char* label;
    const char* labelName;
    // The address of the member pointer, so that the loop below can store the new line edit in the
    // member itself; button works the same way.
    QLineEdit** text;
    const char* textName;
    QPushButton** button;
    const char* buttonCaption;
    const char* buttonName;
  };
  // The captions underline B, R and O in turn, which gives each Browse button on this tab its own
  // Alt key.
  const FileRow rows[] = {
      {"HTML editor:", "Label1", &txtHtmlEditor, "txtHtmlEditor", &cmdBrowseForHtmlEditor, "&Browse...",
       "cmdBrowseForHtmlEditor"},
      {"HTML template file:", "Label2", &txtHtmlTemplateFile, "txtHtmlTemplateFile", &cmdBrowseForHtmlTemplateFile,
       "B&rowse...", "cmdBrowseForHtmlTemplateFile"},
      {"Default application folder:", "Label8", &txtDefaultAppFolder, "txtDefaultAppFolder",
       &cmdBrowseForDefaultAppFolder, "Br&owse...", "cmdBrowseForDefaultAppFolder"},
  };
  for (int i = 0; i < 3; ++i) {
    // Rows are 900 units apart. For i = 1 the label is at 900, the box at 1200 and the button at
    // 1190.
    const int32_t y = 900 * i;
    place(kFileLocations, named(new QLabel(rows[i].label), rows[i].labelName), 240, y, 4800, 285);
    *rows[i].text = named(new QLineEdit, rows[i].textName);
    place(kFileLocations, *rows[i].text, 240, y + 300, 3600, 330);
    *rows[i].button = named(new QPushButton(rows[i].buttonCaption), rows[i].buttonName);
    place(kFileLocations, *rows[i].button, 3960, y + 290, 1095, 345);
  }

  // Workspace
  auto* frGrid = named(new QGroupBox("Grid Settings"), "frGrid");
  place(kWorkspace, frGrid, 120, 0, 5000, 1080);
  chkSnapToGrid = named(new QCheckBox("Snap to grid", frGrid), "chkSnapToGrid");
  chkSnapToGrid->setGeometry(px(120), py(300), px(1800), py(285));
  chkShowGrid = named(new QCheckBox("Show grid", frGrid), "chkShowGrid");
  chkShowGrid->setGeometry(px(120), py(660), px(1800), py(285));
  named(new QLabel("Grid size:", frGrid), "Label7")->setGeometry(px(2280), py(330), px(900), py(285));
  txtGridSize = named(new QLineEdit(frGrid), "txtGridSize");
  // Read-only, so the user changes the number through the arrows, which are limited to
  // kMinGridSize and kMaxGridSize. Values reads the number from this text.
  txtGridSize->setReadOnly(true);
  txtGridSize->setAlignment(Qt::AlignRight);
  txtGridSize->setGeometry(px(3240), py(300), px(600), py(330));
  UpDown1 = named(new UpDown(frGrid), "UpDown1");
  UpDown1->setGeometry(px(3840), py(300), px(255), py(330));
  UpDown1->setMin(clsOptions::kMinGridSize);
  UpDown1->setMax(clsOptions::kMaxGridSize);
  UpDown1->setIncrement(1);
  UpDown1->setBuddyControl(txtGridSize);
  named(new QLabel("pixels", frGrid), "Label11")->setGeometry(px(4200), py(330), px(700), py(285));

  auto* frame3 = named(new QGroupBox("Colors"), "Frame3");
  place(kWorkspace, frame3, 120, 1140, 5000, 1080);
  named(new QLabel("Background color:", frame3), "Label3")->setGeometry(px(120), py(330), px(1800), py(285));
  picBackColor = named(new QLabel(frame3), "picBackColor");
  picBackColor->setGeometry(px(1980), py(300), px(600), py(330));
  picBackColor->setFrameStyle(QFrame::Box | QFrame::Plain);
  // Without this a label does not paint its own background, and the Window color set in ShowColors
  // would not be seen.
  picBackColor->setAutoFillBackground(true);
  cmdBackColor = named(new QPushButton("&Change...", frame3), "cmdBackColor");
  cmdBackColor->setGeometry(px(2700), py(290), px(1095), py(345));
  named(new QLabel("Link color:", frame3), "Label6")->setGeometry(px(120), py(720), px(1800), py(285));
  auto* linkSwatch = named(new QFrame(frame3), "picLinkColor");
  linkSwatch->setGeometry(px(1980), py(690), px(600), py(330));
  linkSwatch->setFrameStyle(QFrame::Box | QFrame::Plain);
  lineLinkColor = named(new QFrame(linkSwatch), "lineLinkColor");
  // Two pixels high, at mid-height, with 4 pixels free on each side: a swatch 22 high puts it at
  // 10. These are real pixels taken from the swatch, so its geometry has to be set first.
  lineLinkColor->setGeometry(4, linkSwatch->height() / 2 - 1, linkSwatch->width() - 8, 2);
  lineLinkColor->setAutoFillBackground(true);
  cmdLinkColor = named(new QPushButton("C&hange...", frame3), "cmdLinkColor");
  cmdLinkColor->setGeometry(px(2700), py(680), px(1095), py(345));

  auto* frame1 = named(new QGroupBox("Fonts"), "Frame1");
  place(kWorkspace, frame1, 120, 2280, 5000, 1080);
  named(new QLabel("Page label:", frame1), "Label12")->setGeometry(px(120), py(330), px(1000), py(285));
  lblPageFont = named(new QLabel(frame1), "lblPageFont");
  lblPageFont->setGeometry(px(1140), py(290), px(2400), py(345));
  lblPageFont->setFrameStyle(QFrame::Box | QFrame::Plain);
  lblPageFont->setAutoFillBackground(true);
  cmdPageFont = named(new QPushButton("Ch&ange...", frame1), "cmdPageFont");
  cmdPageFont->setGeometry(px(3660), py(290), px(1095), py(345));
  // The link label row is kept for its font, which goes through the dialog unchanged.
  auto* label13 = named(new QLabel("Link label:", frame1), "Label13");
  label13->setGeometry(px(120), py(720), px(1000), py(285));
  lblLinkFont = named(new QLabel(frame1), "lblLinkFont");
  lblLinkFont->setGeometry(px(1140), py(680), px(2400), py(345));
  lblLinkFont->setAutoFillBackground(true);
  cmdLinkFont = named(new QPushButton("Cha&nge...", frame1), "cmdLinkFont");
  cmdLinkFont->setGeometry(px(3660), py(680), px(1095), py(345));
  for (QWidget* hidden : std::initializer_list<QWidget*>{label13, lblLinkFont, cmdLinkFont}) hidden->hide();

  const char* doneCaptions[] = {"OK", "&Apply", "Cancel"};
  for (int i = 0; i < 3; ++i) {
    cmdDone[i] = new QPushButton(doneCaptions[i], this);
    cmdDone[i]->setObjectName(QString("cmdDone_%1").arg(i));
    cmdDone[i]->setGeometry(px(1950 + 1200 * i), py(4455), px(1095), py(375));
    // Keeps OK as the default button even while Apply or Cancel has the focus.
    cmdDone[i]->setAutoDefault(false);
    connect(cmdDone[i], &QPushButton::clicked, this, [this, i] { cmdDone_Click(i); });
  }
  cmdDone[0]->setDefault(true);

  tabMain->addClick([this](int32_t) { EnableTabControls(); });
  // Each of these handlers names the member to change and the string for the dialog's title. The
  // member goes in by reference and is written only if the user confirms.
  connect(cmdErrorColour, &QPushButton::clicked, this, [this] { Guarded([&] { ChangeColor(errorColour_, 5011); }); });
  connect(cmdBackColor, &QPushButton::clicked, this, [this] { Guarded([&] { ChangeColor(backColor_, 5008); }); });
  connect(cmdLinkColor, &QPushButton::clicked, this, [this] { Guarded([&] { ChangeColor(linkColor_, 5012); }); });
  connect(cmdPageFont, &QPushButton::clicked, this,
          [this] { Guarded([&] { ChangeFont(*lblPageFont, pageFont_, pageFontColor_, 5015); }); });
  connect(cmdLinkFont, &QPushButton::clicked, this,
          [this] { Guarded([&] { ChangeFont(*lblLinkFont, linkFont_, linkFontColor_, 5014); }); });
  connect(cmdBrowseForHtmlTemplateFile, &QPushButton::clicked, this,
          [this] { Guarded([&] { BrowseForFile(*txtHtmlTemplateFile, 5010, 5002); }); });
  connect(cmdBrowseForHtmlEditor, &QPushButton::clicked, this,
          [this] { Guarded([&] { BrowseForFile(*txtHtmlEditor, 5013, 5003); }); });
  connect(cmdBrowseForDefaultAppFolder, &QPushButton::clicked, this,
          [this] { Guarded([&] { cmdBrowseForDefaultAppFolder_Click(); }); });
}

// Returns 1 after OK and 2 otherwise. An exception is shown and leaves the 2 in place, so the
// caller sees a failure as a Cancel.
int32_t frmOptions::Display(QWidget* owner, int32_t initialTab, IOptionsWorkspace* workspace) {
  int32_t result = 2;
  try {
    frmOptions form(owner, workspace);
    // Stored before the form runs, since showEvent selects the tab from it.
    form.initialTab_ = initialTab;
    form.LoadSettings();
    platform::msgbox::runModal(form);
    result = form.result_;
    if (owner != nullptr) owner->update();
  } catch (const std::exception& error) {
    frmError::Display(1, 1024, error.what());
  }
  return result;
}

void frmOptions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, for instance when a minimized window is
  // restored. Skipping them keeps the position and the tab the user has reached.
  if (event->spontaneous()) return;
  modFormLayout::CenterOnOwner(*this);
  tabMain->setTab(initialTab_);
  if (initialTab_ == kFileLocations) txtHtmlEditor->setFocus();
  // Called directly so that the first tab has the right state before any click on the strip.
  EnableTabControls();
}

// Disabled controls take no focus and no Alt keys, so the keyboard acts on the tab in view alone.
// Tabs can then reuse a letter: C belongs to a Change button on both General and Workspace.
void frmOptions::EnableTabControls() {
  const int32_t shown = tabMain->Tab();
  for (const auto& [tab, control] : tabControls_) control->setEnabled(tab == shown);
}

// Repaints all samples from the members, so it can be called after any color change. The page
// background also lies behind both font samples. paint starts from the widget's current palette
// and changes one role, which is why the second call for a font label keeps the background set by
// the first.
void frmOptions::ShowColors() {
  auto paint = [](QWidget& widget, QPalette::ColorRole role, int32_t color) {
    QPalette palette = widget.palette();
    palette.setColor(role, colorOf(color));
    widget.setPalette(palette);
  };
  paint(*picBackColor, QPalette::Window, backColor_);
  paint(*lblPageFont, QPalette::Window, backColor_);
  paint(*lblLinkFont, QPalette::Window, backColor_);
  paint(*lineLinkColor, QPalette::Window, linkColor_);
  paint(*lblPageFont, QPalette::WindowText, pageFontColor_);
  paint(*lblLinkFont, QPalette::WindowText, linkFontColor_);
  txtScriptErrorColour->setStyleSheet("QLineEdit { color: " + colorCss(errorColour_) + "; }");
}

// The label is written in the very font it describes.
void frmOptions::ShowFontDescription(QLabel& label, const QFont& font) {
  label.setFont(font);
  label.setText(QString::fromStdString(clsOptions::FontDescription(font)));
}

void frmOptions::LoadSettings() {
  const OptionsValues values = clsOptions::Load(clsSettings());
  // The number comes from the settings and is used as an array index, so it is checked first.
  if (values.testSaveOption >= 0 && values.testSaveOption < 3) optAppTest[values.testSaveOption]->setChecked(true);
  chkReloadLastModel->setChecked(values.reloadLastModel);
  txtHtmlEditor->setText(QString::fromStdString(values.htmlEditor));
  txtHtmlTemplateFile->setText(QString::fromStdString(values.htmlTemplateFile));
  txtDefaultAppFolder->setText(QString::fromStdString(values.defaultAppFolder));
  backColor_ = values.modelBackColor;
  linkColor_ = values.linkColor;
  pageFont_ = values.pageLabelFont;
  linkFont_ = values.linkLabelFont;
  pageFontColor_ = values.pageLabelFontColor;
  linkFontColor_ = values.linkLabelFontColor;
  ShowFontDescription(*lblPageFont, pageFont_);
  ShowFontDescription(*lblLinkFont, linkFont_);
  UpDown1->setValue(values.gridSize);
  // The text is set as well as the arrows' value, because Values reads the text.
  txtGridSize->setText(QString::number(values.gridSize));
  chkSnapToGrid->setChecked(values.snapToGrid);
  chkShowGrid->setChecked(values.showGrid);
  chkSendDeletedPagesToRecycleBin->setChecked(values.sendDeletedPagesToRecycleBin);
  QFont bold = txtScriptErrorColour->font();
  bold.setBold(true);
  txtScriptErrorColour->setFont(bold);
  errorColour_ = values.errorHighlightColour;
  chkIgnoreWarnings->setChecked(values.ignoreWarnings);
  // Comes last, as it needs all the color members to be loaded.
  ShowColors();
}

// Collects a complete set of options from the controls and members without changing the form, so
// Apply can use it repeatedly.
OptionsValues frmOptions::Values() const {
  OptionsValues values;
  for (int i = 0; i < 3; ++i)
    if (optAppTest[i]->isChecked()) values.testSaveOption = i;
  values.reloadLastModel = chkReloadLastModel->isChecked();
  values.htmlEditor = txtHtmlEditor->text().toStdString();
  values.htmlTemplateFile = txtHtmlTemplateFile->text().toStdString();
  values.defaultAppFolder = txtDefaultAppFolder->text().toStdString();
  values.modelBackColor = backColor_;
  values.linkColor = linkColor_;
  values.pageLabelFontColor = pageFontColor_;
  values.linkLabelFontColor = linkFontColor_;
  values.pageLabelFont = pageFont_;
  values.linkLabelFont = linkFont_;
  values.sendDeletedPagesToRecycleBin = chkSendDeletedPagesToRecycleBin->isChecked();
  values.showGrid = chkShowGrid->isChecked();
  values.snapToGrid = chkSnapToGrid->isChecked();
  // toInt gives 0 for a text that is not a number.
  values.gridSize = txtGridSize->text().trimmed().toInt();
  values.errorHighlightColour = errorColour_;
  values.ignoreWarnings = chkIgnoreWarnings->isChecked();
  return values;
}

// Writes the complete set each time, not only what was changed.
void frmOptions::ApplySettings() {
  clsSettings settings;
  clsOptions::Apply(Values(), settings, workspace_);
}

// If ApplySettings throws on OK, Guarded shows the error and the two steps after it are skipped,
// so the dialog stays open with result_ unchanged. Cancel does not take back an earlier Apply:
// Apply followed by Cancel returns 2 although the settings have been handed over.
void frmOptions::cmdDone_Click(int32_t index) {
  Guarded([&] {
    switch (index) {
      case 0:
        ApplySettings();
        result_ = 1;
        hide();
        break;
      case 1:
        ApplySettings();
        break;
      default:
        result_ = 2;
        hide();
    }
  });
}

// Reached by Escape and the window's close button; the Cancel button sets the same result in
// cmdDone_Click.
void frmOptions::reject() {
  result_ = 2;
  QDialog::reject();
}

void frmOptions::ChangeColor(int32_t& color, int32_t titleId) {
  // The dialog works on a copy that starts with the current color, so a Cancel leaves the member
  // as it was.
  int32_t chosen = color;
  if (!modCommonDialogs::ShowColor(this, kColorFlags, modResources::LoadResString(titleId), chosen))
    return;
  color = chosen;
  ShowColors();
}

// Takes over the font and its color together, and only after the user confirms. The member is
// updated before ShowFontDescription, which displays it, and the color before ShowColors, which
// reads it from the member that color refers to.
void frmOptions::ChangeFont(QLabel& label, QFont& font, int32_t& color, int32_t titleId) {
  QFont chosen = font;
  int32_t chosenColor = color;
  if (!modCommonDialogs::ShowFont(this, kFontFlags, modResources::LoadResString(titleId), chosen, chosenColor)) return;
  modUtility::CopyFont(font, chosen);
  ShowFontDescription(label, font);
  color = chosenColor;
  ShowColors();
}

// Starts in the saved application folder, not in one typed into this dialog but not yet applied.
// The filter is the string for the kind of file followed by string 5000, which all callers share.
void frmOptions::BrowseForFile(QLineEdit& target, int32_t titleId, int32_t filterId) {
  std::string path;
  if (!modCommonDialogs::ShowOpen(this, kFileFlags, modResources::LoadResString(titleId), clsSettings().DefaultAppFolder(),
                                  modResources::LoadResString(filterId) + modResources::LoadResString(5000), path))
    return;
  target.setText(QString::fromStdString(path));
}

void frmOptions::cmdBrowseForDefaultAppFolder_Click() {
  const std::string typed = modUtility::RemoveBackslash(txtDefaultAppFolder->text().toStdString());
  // A typed folder that does not exist is ignored and browsing starts in the program's own
  // directory. The chosen folder goes only into the box and is saved by OK or Apply.
  const std::string start =
      modFileSystem::DirectoryExists(typed) ? typed : QCoreApplication::applicationDirPath().toStdString();
  std::string folder;
  if (!modCommonDialogs::BrowseForFolder(this, kFolderFlags, modResources::LoadResString(5009), start, folder)) return;
  txtDefaultAppFolder->setText(QString::fromStdString(folder));
}
