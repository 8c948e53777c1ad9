/*
 * Two modal text editors, one with three sections divided by splitters and one with a single box.
 * In both, Display builds the form, fills in the texts, runs it and writes the texts back only
 * after OK. In the first, clicks and focus changes lead to ActivateSection, which sets active_;
 * the popup menu, F1 help and the focus after a splitter move all go by it. Setting up places the
 * widgets first, then attaches the resize handlers and then restores the stored state. Form_Unload
 * saves that state and releases the handlers, called from the destructor.
 */
#include "editors/dynamos/frmDynamoDefinition.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "editors/IEditorsApplication.h"
#include "editors/dynamos/clsTextEditMenu.h"
#include "editors/dynamos/modDialogParts.h"
#include "editors/modPopupMenu.h"
#include "forms/controls/RichTextBox.h"
#include "forms/controls/StatusBar.h"
#include "forms/ctlSplitter.h"
#include "forms/frmError.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/clsResizeHandler.h"
#include "shell/clsSettings.h"
#include "shell/clsSplitterHandler.h"
#include "shell/modAppUtility.h"
#include "shell/modDebug.h"
#include "shell/modUtility.h"

namespace {

constexpr int32_t kUnknownError = 1024;
// In twips, like the splitter height it is added to in Form_Load: 44 pixels at 15 twips per pixel.
constexpr int32_t kSectionMinimum = 660;
constexpr int16_t kF1 = 112;

void paintTitle(QLabel& title, bool active) {
  QPalette palette = title.palette();
  const QPalette system;
  palette.setColor(QPalette::Window, active ? system.color(QPalette::Active, QPalette::Highlight)
                                            : system.color(QPalette::Inactive, QPalette::Mid));
  palette.setColor(QPalette::WindowText, active ? system.color(QPalette::Active, QPalette::HighlightedText)
                                                : system.color(QPalette::Inactive, QPalette::WindowText));
  // Without this a label does not fill its own background, and the Window colour set above would
  // not show.
  title.setAutoFillBackground(true);
  title.setPalette(palette);
}

// Places the two buttons and the status bar at the bottom right of a form of that size.
void placeBottom(QWidget& form, std::array<QPushButton*, 2>& buttons, StatusBar& status) {
  const int w = form.width(), h = form.height(), bar = 22;
  status.setGeometry(0, h - bar, w, bar);
  // Cancel is placed first because OK takes its position from it. On a form 500 wide with buttons
  // of 80, Cancel starts at 414 and OK at 328.
  buttons[1]->move(w - 6 - buttons[1]->width(), h - bar - 6 - buttons[1]->height());
  buttons[0]->move(buttons[1]->x() - 6 - buttons[0]->width(), buttons[1]->y());
}

void keepBottom(clsResizeHandler& handler, std::array<QPushButton*, 2>& buttons, StatusBar& status) {
  for (QPushButton* button : buttons) handler.ControlBehaviour(button, ecbMoveBoth);
  // The status bar needs two behaviours, as it follows the bottom edge and also spans the width,
  // while the buttons only keep to the corner.
  handler.ControlBehaviour(&status, ecbMoveVertical);
  handler.ControlBehaviour(&status, ecbSizeWidth);
}

}  // namespace

// These calls refer to a row or column of the data, so mnuPopUp_Click shows them for the Body
// section only.
const std::array<std::pair<const char*, const char*>, 6>& frmDynamoDefinition::DataRowItems() {
  static const std::array<std::pair<const char*, const char*>, 6> items{{
      {"GetDataCol", "<%GetDataCol(1)%>"},
      {"IfDataCol", "<%IfDataCol(1,\"\",\"\",\"\")%>"},
      {"GetDataRow", "<%GetDataRow()%>"},
      {"IfDataRow", "<%IfDataRow(1,\"\",\"\")%>"},
      {"FormatNumericDataCol", "<%FormatNumericDataCol(1,\"\")%>"},
      {"FormatStringDataCol", "<%FormatStringDataCol(1,\"\")%>"},
  }};
  return items;
}

// Returns 1 after OK, 2 after Cancel or any other way of closing, and 0 when an exception came
// before the dialog ended. The caller's three strings are written only after 1.
int32_t frmDynamoDefinition::Display(QWidget* rParent, std::string& sHeader, std::string& sBody, std::string& sFooter) {
  int32_t result = 0;
  try {
    frmDynamoDefinition form(rParent);
    form.rtfSection[kHeader]->setText(sHeader);
    form.rtfSection[kBody]->setText(sBody);
    form.rtfSection[kFooter]->setText(sFooter);
    // Set before the dialog runs, so Escape or the close button, which do not pass through
    // cmdDone_Click, count as Cancel.
    form.result_ = 2;
    platform::msgbox::runModal(form);
    if (rParent != nullptr) rParent->update();
    result = form.result_;
    if (result == 1) {
      sHeader = form.rtfSection[kHeader]->Text();
      sBody = form.rtfSection[kBody]->Text();
      sFooter = form.rtfSection[kFooter]->Text();
    }
  } catch (const std::exception& e) {
    frmError::Display(1, kUnknownError, e.what());
  }
  return result;
}

frmDynamoDefinition::frmDynamoDefinition(QWidget* parent) : QDialog(parent) {
  setObjectName("frmDynamoDefinition");
  setWindowTitle("Dynamo Definition");
  if (parent != nullptr) setWindowIcon(parent->window()->windowIcon());
  resize(modDialogParts::PixelsX(7500), modDialogParts::PixelsY(6600));
  picBigContainer = new QWidget(this);
  picBigContainer->setObjectName("picBigContainer");
  picSmallContainer = new QWidget(picBigContainer);
  picSmallContainer->setObjectName("picSmallContainer");
  splSmall = new ctlSplitter(picSmallContainer);
  splSmall->setName("splSmall");
  splSmall->setOrientation(esoHorizontal);
  splBig = new ctlSplitter(picBigContainer);
  splBig->setName("splBig");
  splBig->setOrientation(esoHorizontal);
  const char* titles[] = {"Header", "Body", "Footer"};
  for (int32_t i = 0; i < 3; ++i) {
    // Header and Body lie together in the small container and Footer beside it in the big one. So
    // splSmall divides the first two, and splBig divides that pair from the footer.
    picSection[i] = new QWidget(i == kFooter ? picBigContainer : picSmallContainer);
    picSection[i]->setObjectName(QString("picSection%1").arg(i));
    lblSectionTitle[i] = new QLabel(QString(" ") + titles[i], picSection[i]);
    paintTitle(*lblSectionTitle[i], false);
    rtfSection[i] = new RichTextBox(picSection[i]);
    rtfSection[i]->setObjectName(QString("rtfSection%1").arg(i));
    // The box's own context menu is turned off, since onSectionMouseUp shows mnuPopup instead.
    rtfSection[i]->setContextMenuPolicy(Qt::NoContextMenu);
    rtfSection[i]->installEventFilter(this);
    rtfSection[i]->addMouseDown([this, i](int32_t button, int32_t, float x, float y) { onSectionMouseDown(i, button, x, y); });
    rtfSection[i]->addMouseUp([this, i](int32_t button, int32_t, float, float) { onSectionMouseUp(i, button); });
    rtfSection[i]->addKeyDown([this](int16_t& keyCode, int32_t) {
      // keyCode is a reference: it becomes 0 only when help was shown, otherwise the key stays as
      // it came.
      if (keyCode == kF1 && modAppUtility::ShowKeywordHelp(*rtfSection[active_])) keyCode = 0;
    });
    lblSectionTitle[i]->installEventFilter(this);
  }
  cmdDone[0] = modDialogParts::PlainButton(this, "OK");
  cmdDone[1] = modDialogParts::PlainButton(this, "Cancel");
  for (int32_t i = 0; i < 2; ++i) QObject::connect(cmdDone[i], &QPushButton::clicked, this, [this, i] { cmdDone_Click(i); });
  StatusBar1 = new StatusBar(this);

  mnuPopup = new QMenu("Popup", this);
  // The function reads active_ when a command runs, so the one menu works on the section activated
  // last.
  editMenu = std::make_unique<clsTextEditMenu>(*mnuPopup, [this]() -> RichTextBox& { return *rtfSection[active_]; },
                                               "Undo", "Delete");
  // Comes after the calls that clsTextEditMenu has already put into the submenu. The separator is
  // kept so that it can be hidden together with the items after it.
  mnuSeperator2 = editMenu->mnuInsertServerMethod->addSeparator();
  for (size_t i = 0; i < DataRowItems().size(); ++i)
    mnuDataRow[i] = editMenu->AddInsertItem(DataRowItems()[i].first, DataRowItems()[i].second);
  Form_Load();
}

// The child widgets are deleted later, in the base class destructor, so their state can still be
// saved here and the handlers let go of widgets that exist.
frmDynamoDefinition::~frmDynamoDefinition() { Form_Unload(); }

void frmDynamoDefinition::Form_Load() {
  // The form as drawn: the big container above the buttons, two thirds of it for Header and Body.
  placeBottom(*this, cmdDone, *StatusBar1);
  picBigContainer->setGeometry(6, 6, width() - 12, cmdDone[0]->y() - 12);
  const int bigHeight = picBigContainer->height(), bigWidth = picBigContainer->width();
  const int barPixels = 5;
  // Multiplied before dividing, as 2 / 3 alone is 0 in integers. A big height of 400 gives 266
  // here, and below 133 for Header, 128 for Body and 129 for Footer, with 5 pixels for each of the
  // two splitters.
  picSmallContainer->setGeometry(0, 0, bigWidth, bigHeight * 2 / 3);
  // The splitters take twips while the other widgets are placed in pixels, hence the factor in
  // these four calls.
  splBig->setHeight(static_cast<float>(barPixels * platform::twipsPerPixelY()));
  splBig->setTop(static_cast<float>(picSmallContainer->height() * platform::twipsPerPixelY()));
  splSmall->setHeight(static_cast<float>(barPixels * platform::twipsPerPixelY()));
  splSmall->setTop(static_cast<float>(picSmallContainer->height() / 2 * platform::twipsPerPixelY()));
  picSection[kHeader]->setGeometry(0, 0, bigWidth, picSmallContainer->height() / 2);
  // Body takes what Header and the bar leave instead of a second half, so an odd height loses no
  // pixel.
  picSection[kBody]->setGeometry(0, picSmallContainer->height() / 2 + barPixels, bigWidth,
                                 picSmallContainer->height() - picSmallContainer->height() / 2 - barPixels);
  picSection[kFooter]->setGeometry(0, picSmallContainer->height() + barPixels, bigWidth,
                                   bigHeight - picSmallContainer->height() - barPixels);
  for (int32_t i = 0; i < 3; ++i) {
    lblSectionTitle[i]->setGeometry(0, 0, picSection[i]->width(), 18);
    rtfSection[i]->setGeometry(0, 18, picSection[i]->width(), picSection[i]->height() - 18);
  }

  resizeHandler_ = std::make_unique<clsResizeHandler>();
  resizeHandler_->setMinContainerWidth(5000);
  resizeHandler_->setMinContainerHeight(5000);
  keepBottom(*resizeHandler_, cmdDone, *StatusBar1);
  resizeHandler_->ControlBehaviour(picBigContainer, ecbSizeBoth);
  resizeHandler_->Attach(platform::windowHandle(this));
  for (int32_t i = 0; i < 3; ++i) {
    sectionResizers_[i] = std::make_unique<clsResizeHandler>();
    sectionResizers_[i]->ControlBehaviour(lblSectionTitle[i], ecbFillWidth);
    sectionResizers_[i]->ControlBehaviour(rtfSection[i], ecbFillBoth);
    sectionResizers_[i]->Attach(platform::windowHandle(picSection[i]));
  }
  // The resize handlers are attached by now, so the controls can follow when the stored form size
  // comes back. Without settings the layout above stays.
  if (clsSettings* kept = modDialogParts::Settings()) {
    kept->RestoreSplitterState(*splSmall);
    kept->RestoreSplitterState(*splBig);
    kept->RestoreFormState(*this);
  }
  // The splitter handlers are made after the restore, so they start from the restored positions.
  bigSplitter_ = std::make_unique<clsSplitterHandler>();
  // The upper part holds two sections and the inner bar, so its minimum covers all three: with a
  // bar of 5 pixels at 15 twips, 75 + 2 * 660 = 1395.
  bigSplitter_->Init(splBig, platform::windowHandle(picBigContainer), picSmallContainer, picSection[kFooter],
                     static_cast<int32_t>(splBig->Height()) + 2 * kSectionMinimum, kSectionMinimum);
  smallSplitter_ = std::make_unique<clsSplitterHandler>();
  smallSplitter_->Init(splSmall, platform::windowHandle(picSmallContainer), picSection[kHeader], picSection[kBody],
                       kSectionMinimum, kSectionMinimum);
  // When a splitter move is complete, the focus goes back to the section being edited.
  for (ctlSplitter* bar : {splSmall, splBig})
    bar->addSplitComplete([this] { rtfSection[active_]->setFocus(); });
}

void frmDynamoDefinition::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  // The destructor calls this, and an exception leaving a destructor ends the program, so a failed
  // save is only traced and the handlers are still released.
  try {
    if (clsSettings* kept = modDialogParts::Settings()) {
      kept->SaveFormState(*this);
      kept->SaveSplitterState(*splSmall);
      kept->SaveSplitterState(*splBig);
    }
  } catch (const std::exception& e) {
    modDebug::DebugTrace(std::string("Saving the definition editor's state failed: ") + e.what());
  }
  // Released in the reverse order of their making in Form_Load, while the widgets they work on
  // still exist.
  smallSplitter_.reset();
  bigSplitter_.reset();
  for (auto& resizer : sectionResizers_) resizer.reset();
  resizeHandler_.reset();
}

void frmDynamoDefinition::ActivateSection(int32_t index) {
  if (index < 0 || index > 2) return;
  for (int32_t i = 0; i < 3; ++i)
    if (i != index) DeactivateSection(i);
  active_ = index;
  paintTitle(*lblSectionTitle[index], true);
  // The test ends a circle: setFocus brings a FocusIn to eventFilter, which calls this method
  // again, and by then the box has the focus.
  if (!rtfSection[index]->hasFocus()) rtfSection[index]->setFocus();
}

void frmDynamoDefinition::DeactivateSection(int32_t index) {
  if (index >= 0 && index <= 2) paintTitle(*lblSectionTitle[index], false);
}

void frmDynamoDefinition::onSectionMouseDown(int32_t index, int32_t, float x, float y) {
  ActivateSection(index);
  update();
  RichTextBox& box = *rtfSection[index];
  // Without a selection the caret goes where the pointer is, so the menu inserts there.
  if (box.SelLength() > 0) return;
  // The position comes in twips and CharFromPos takes pixels packed into one number: at 15 twips
  // per pixel, x = 300 becomes 20.
  const uint64_t point = modUtility::MakePoint(static_cast<int32_t>(x) / platform::twipsPerPixelX(),
                                               static_cast<int32_t>(y) / platform::twipsPerPixelY());
  box.setSelStart(box.CharFromPos(point));
}

void frmDynamoDefinition::onSectionMouseUp(int32_t index, int32_t button) {
  // Only button bit 2 opens the menu; a release of button 1 ends here.
  if ((button & 2) == 0) return;
  ActivateSection(index);
  // Has to follow ActivateSection, since both the enabled commands and the visible items depend on
  // active_.
  mnuPopUp_Click();
  modPopupMenu::Popup(*mnuPopup, QCursor::pos());
}

void frmDynamoDefinition::mnuPopUp_Click() {
  editMenu->Enable();
  const bool body = active_ == kBody;
  mnuSeperator2->setVisible(body);
  for (QAction* item : mnuDataRow) item->setVisible(body);
}

void frmDynamoDefinition::cmdDone_Click(int32_t index) {
  result_ = index == 0 ? 1 : 2;
  // The form is hidden and not destroyed, because Display still reads result_ and the texts after
  // the modal run.
  hide();
}

// Only watches: every event goes on to the base class, so the boxes and titles still get it. The
// press on a title is handled separately because a label does not take the focus from a click by
// itself.
bool frmDynamoDefinition::eventFilter(QObject* watched, QEvent* event) {
  for (int32_t i = 0; i < 3; ++i) {
    if (watched == rtfSection[i] && event->type() == QEvent::FocusIn) ActivateSection(i);
    if (watched == lblSectionTitle[i] &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
      ActivateSection(i);
  }
  return QDialog::eventFilter(watched, event);
}

// QDialog presses the default button on Enter, so the key is kept from it. Escape still gets there
// and closes the dialog with result_ at 2.
void frmDynamoDefinition::keyPressEvent(QKeyEvent* event) {
  // Enter in a section is a line break, never the dialog's end.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

// ---- the description editor

int32_t frmDynamoDescription::Display(QWidget* rParent, std::string& sDescription) {
  // The results are those of the definition editor: 1 for OK, 2 for any other close, and 0 when an
  // exception came first. The description is written back only after 1.
  int32_t result = 0;
  try {
    frmDynamoDescription form(rParent);
    form.txtDescription->setText(sDescription);
    form.result_ = 2;
    platform::msgbox::runModal(form);
    if (rParent != nullptr) rParent->update();
    result = form.result_;
    if (result == 1) sDescription = form.txtDescription->Text();
  } catch (const std::exception& e) {
    frmError::Display(1, kUnknownError, e.what());
  }
  return result;
}

frmDynamoDescription::frmDynamoDescription(QWidget* parent) : QDialog(parent) {
  setObjectName("frmDynamoDescription");
  setWindowTitle("Dynamo Description");
  if (parent != nullptr) setWindowIcon(parent->window()->windowIcon());
  resize(modDialogParts::PixelsX(5400), modDialogParts::PixelsY(3600));
  txtDescription = new RichTextBox(this);
  txtDescription->setObjectName("txtDescription");
  txtDescription->setContextMenuPolicy(Qt::NoContextMenu);
  cmdDone[0] = modDialogParts::PlainButton(this, "OK");
  cmdDone[1] = modDialogParts::PlainButton(this, "Cancel");
  for (int32_t i = 0; i < 2; ++i) QObject::connect(cmdDone[i], &QPushButton::clicked, this, [this, i] { cmdDone_Click(i); });
  StatusBar1 = new StatusBar(this);
  placeBottom(*this, cmdDone, *StatusBar1);
  // Needs placeBottom first, as the height comes from the OK button's position: with the button at
  // 200 the box is 188 high and ends at 194, 6 pixels above it.
  txtDescription->setGeometry(6, 6, width() - 12, cmdDone[0]->y() - 12);
  resizeHandler_ = std::make_unique<clsResizeHandler>();
  resizeHandler_->setMinContainerWidth(3000);
  resizeHandler_->setMinContainerHeight(2300);
  keepBottom(*resizeHandler_, cmdDone, *StatusBar1);
  resizeHandler_->ControlBehaviour(txtDescription, ecbSizeBoth);
  resizeHandler_->Attach(platform::windowHandle(this));
  // Restored after Attach, so that the box and the buttons can follow the form to its stored size.
  if (clsSettings* kept = modDialogParts::Settings()) kept->RestoreFormState(*this);
}

frmDynamoDescription::~frmDynamoDescription() { Form_Unload(); }

void frmDynamoDescription::Form_Unload() {
  // Makes a second call harmless to the stored state: it is saved once and the handler released
  // once.
  if (unloaded_) return;
  unloaded_ = true;
  resizeHandler_.reset();
  // As this runs in the destructor, a failed save is traced and goes no further.
  try {
    if (clsSettings* kept = modDialogParts::Settings()) kept->SaveFormState(*this);
  } catch (const std::exception& e) {
    modDebug::DebugTrace(std::string("Saving the description editor's state failed: ") + e.what());
  }
}

void frmDynamoDescription::cmdDone_Click(int32_t index) {
  result_ = index == 0 ? 1 : 2;
  hide();
}

void frmDynamoDescription::keyPressEvent(QKeyEvent* event) {
  // Enter stops here, before QDialog could take it for the default button and close the form.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}
