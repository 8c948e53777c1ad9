/*
 * Runs a modal dialog that edits one SQL text beside a tree of metadata, plus a small read-only
 * window for the properties of one tree node. The static Display builds the form, fills the tree
 * through the shared cache, runs the form and hands the text back only on OK. A mouse press in the
 * tree sets highlighted_, and insert, copy, properties and drag then work from that node. The
 * constructor ends in Form_Load, which places the widgets, attaches the resize handlers and
 * restores saved state; the destructor drops the handlers and saves it again through Form_Unload.
 */
#include "editors/dynamos/frmDynamoSQL.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "IMetaDataCache.h"
#include "editors/IEditorsApplication.h"
#include "editors/dynamos/clsTextEditMenu.h"
#include "editors/dynamos/modDialogParts.h"
#include "editors/metadata/clsMetadataTreeItem.h"
#include "editors/metadata/clsMetadataTreeView.h"
#include "editors/modPopupMenu.h"
#include "forms/controls/RichTextBox.h"
#include "forms/controls/StatusBar.h"
#include "forms/ctlSplitter.h"
#include "forms/frmError.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/clsResizeHandler.h"
#include "shell/clsSettings.h"
#include "shell/clsSplitterHandler.h"
#include "shell/modAppUtility.h"
#include "shell/modDebug.h"
#include "shell/modODBCUtility.h"
#include "shell/modUtility.h"

namespace {

constexpr int32_t kUnknownError = 1024, kMetadataFor = 2058;
constexpr int16_t kF1 = 112;

// The pointer is borrowed: nothing here deletes it, so the cache must outlive each dialog opened
// with it.
IMetaDataCache*& cacheSlot() {
  static IMetaDataCache* cache = nullptr;
  return cache;
}

// A text property of a metadata object read by name; "" when the object lacks it.
std::string textMember(IDispatch* object, const char16_t* name) {
  // Late-bound read: the name is looked up first, then fetched as a property without arguments. A
  // null object, an unknown name or a failed call all end in an empty string, so callers need no
  // checks of their own.
  if (object == nullptr) return {};
  DISPID id = 0;
  OLECHAR* names[] = {const_cast<OLECHAR*>(reinterpret_cast<const OLECHAR*>(name))};
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return {};
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  platform::Variant result;
  if (FAILED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr))) return {};
  // Only a string result counts; a number or a null value comes back as empty text, not converted.
  if (result->vt != VT_BSTR) return {};
  return platform::fromBstr(result->bstrVal);
}

}  // namespace

void frmDynamoSQL::SetMetadataCache(IMetaDataCache* cache) { cacheSlot() = cache; }

int32_t frmDynamoSQL::Display(QWidget* rParent, const std::string& sDSN, const std::string& sUserID,
                              const std::string& sPassword, const std::string& sConnect, std::string& sSQL) {
  int32_t result = 0;
  try {
    frmDynamoSQL form(rParent);
    // Closing the window by its title bar or Esc does not reach cmdDone_Click, so this 2 stands
    // and counts as Cancel.
    form.result_ = 2;
    form.rtfSQL->setText(sSQL);
    std::string dsn = sDSN, userId = sUserID, password = sPassword, connect = sConnect;
    clsSettings* kept = modDialogParts::Settings();
    // Without a cache or settings, or when the fetch reports failure, the tree stays empty and the
    // SQL can still be edited.
    if (IMetaDataCache* cache = cacheSlot(); cache != nullptr && kept != nullptr) {
      if (modODBCUtility::FetchMetadata(*cache, *kept, dsn, userId, password, connect, false, false))
        modODBCUtility::FillMetadataTree(*cache, *form.tvMetaData, true);
    }
    // The tree sits on the button face, its nodes too.
    const QColor face = QApplication::palette().color(QPalette::Button);
    // This has to precede the first HighlightNode: UnhighlightNode later reads the tree's Base
    // colour to restore a node.
    QPalette palette = form.tvMetaData->palette();
    palette.setColor(QPalette::Base, face);
    form.tvMetaData->setPalette(palette);
    form.staSection[0]->setSimpleText(modUtility::FormatResString(kMetadataFor, modAppUtility::StripDMSPrefix(sDSN)));
    if (form.tvMetaData->topLevelItemCount() > 0) form.HighlightNode(form.tvMetaData->topLevelItem(0));
    form.UpdateInsertButton();
    platform::msgbox::runModal(form);
    if (rParent != nullptr) rParent->update();
    result = form.result_;
    if (result == 1) sSQL = form.rtfSQL->Text();
  } catch (const std::exception& e) {
    frmError::Display(1, kUnknownError, e.what());
  }
  return result;
}

frmDynamoSQL::frmDynamoSQL(QWidget* parent) : QDialog(parent) {
  setObjectName("frmDynamoSQL");
  setWindowTitle("Dynamo SQL");
  setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
  if (parent != nullptr) setWindowIcon(parent->window()->windowIcon());
  resize(modDialogParts::PixelsX(9000), modDialogParts::PixelsY(5400));
  picContainer = new QWidget(this);
  picContainer->setObjectName("picContainer");
  splSplitter = new ctlSplitter(picContainer);
  splSplitter->setName("splSplitter");
  splSplitter->setOrientation(esoVertical);
  const char* titles[] = {"Metadata", "SQL"};
  for (int32_t i = 0; i < 2; ++i) {
    picSection[i] = new QWidget(picContainer);
    picSection[i]->setObjectName(QString("picSection%1").arg(i));
    staSection[i] = new StatusBar(picSection[i]);
    staSection[i]->setStyle(sbrSimple);
    staSection[i]->setSimpleText(titles[i]);
  }
  tvMetaData = new QTreeWidget(picSection[0]);
  tvMetaData->setObjectName("tvMetaData");
  tvMetaData->setHeaderHidden(true);
  // The SQL keeps the focus; the editor paints the chosen node itself.
  tvMetaData->setFocusPolicy(Qt::NoFocus);
  tvMetaData->setSelectionMode(QAbstractItemView::NoSelection);
  // An item view gets its mouse events on the viewport, so the filter sits there and eventFilter
  // checks for that same object.
  tvMetaData->viewport()->installEventFilter(this);
  rtfSQL = new RichTextBox(picSection[1]);
  rtfSQL->setObjectName("rtfSQL");
  rtfSQL->setContextMenuPolicy(Qt::NoContextMenu);
  rtfSQL->setAcceptDrops(true);
  rtfSQL->addMouseDown([this](int32_t button, int32_t, float x, float y) { onSQLMouseDown(button, x, y); });
  rtfSQL->addKeyDown([this](int16_t& keyCode, int32_t) {
    if (keyCode == kF1 && modAppUtility::ShowKeywordHelp(*rtfSQL)) keyCode = 0;
  });
  rtfSQL->addMouseUp([this](int32_t button, int32_t, float, float) {
    if ((button & 2) == 0) return;
    mnuSQLPopup_Click();
    modPopupMenu::Popup(*mnuSQLPopup, QCursor::pos());
  });
  cmdInsert = modDialogParts::PlainButton(this, "&Insert");
  cmdInsert->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  cmdInsert->setToolTip("Insert selected item into SQL");
  cmdInsert->setEnabled(false);
  QObject::connect(cmdInsert, &QPushButton::clicked, this, [this] { InsertSelectedMetadata(); });
  cmdDone[0] = modDialogParts::PlainButton(this, "OK");
  cmdDone[1] = modDialogParts::PlainButton(this, "Cancel");
  for (int32_t i = 0; i < 2; ++i) QObject::connect(cmdDone[i], &QPushButton::clicked, this, [this, i] { cmdDone_Click(i); });
  StatusBar1 = new StatusBar(this);

  mnuMetadataPopup = new QMenu("Metadata Popup", this);
  mnuMetadata[0] = mnuMetadataPopup->addAction("Insert");
  mnuMetadata[1] = mnuMetadataPopup->addAction("Copy");
  mnuMetadata[2] = mnuMetadataPopup->addSeparator();
  mnuMetadata[3] = mnuMetadataPopup->addAction("Properties");
  QObject::connect(mnuMetadata[0], &QAction::triggered, this, [this] { InsertSelectedMetadata(); });
  QObject::connect(mnuMetadata[1], &QAction::triggered, this, [this] { CopySelectedMetadata(); });
  QObject::connect(mnuMetadata[3], &QAction::triggered, this, [this] { ShowMetadataProperties(); });

  mnuSQLPopup = new QMenu("SQL Popup", this);
  editMenu = std::make_unique<clsTextEditMenu>(*mnuSQLPopup, [this]() -> RichTextBox& { return *rtfSQL; }, "&Undo",
                                               "&Delete");
  // Stays last: Form_Load uses the widgets created above without checking them.
  Form_Load();
}

frmDynamoSQL::~frmDynamoSQL() { Form_Unload(); }

void frmDynamoSQL::Form_Load() {
  // The form as drawn: the two panes above the buttons, a third of the width for the tree.
  const int w = width(), h = height(), bar = 22;
  StatusBar1->setGeometry(0, h - bar, w, bar);
  // Placement works up from the bottom right: Cancel, OK to its left, Insert level with them, then
  // the panes in what is left. With a height of 360 and buttons 24 high, the buttons sit at y =
  // 360 - 22 - 6 - 24 = 308 and the panes get 308 - 12 = 296, from 6 to 302.
  cmdDone[1]->move(w - 6 - cmdDone[1]->width(), h - bar - 6 - cmdDone[1]->height());
  cmdDone[0]->move(cmdDone[1]->x() - 6 - cmdDone[0]->width(), cmdDone[1]->y());
  cmdInsert->move(6, cmdDone[0]->y());
  picContainer->setGeometry(6, 6, w - 12, cmdDone[0]->y() - 12);
  // In a container 588 wide the tree gets 196, the bar 5, and the SQL pane starts at 201 with the
  // remaining 387.
  const int paneWidth = picContainer->width() / 3, barPixels = 5;
  // The splitter is measured in twips while the widgets use pixels; at 15 twips per pixel the bar
  // is 75 wide.
  splSplitter->setWidth(static_cast<float>(barPixels * platform::twipsPerPixelX()));
  splSplitter->setLeft(static_cast<float>(paneWidth * platform::twipsPerPixelX()));
  picSection[0]->setGeometry(0, 0, paneWidth, picContainer->height());
  picSection[1]->setGeometry(paneWidth + barPixels, 0, picContainer->width() - paneWidth - barPixels,
                             picContainer->height());
  tvMetaData->setGeometry(0, 20, picSection[0]->width(), picSection[0]->height() - 20);
  rtfSQL->setGeometry(0, 20, picSection[1]->width(), picSection[1]->height() - 20);
  for (int32_t i = 0; i < 2; ++i) staSection[i]->setGeometry(0, 0, picSection[i]->width(), 20);

  resizeHandler_ = std::make_unique<clsResizeHandler>();
  resizeHandler_->setMinContainerWidth(7000);
  resizeHandler_->setMinContainerHeight(3500);
  resizeHandler_->ControlBehaviour(cmdInsert, ecbMoveVertical);
  for (QPushButton* button : cmdDone) resizeHandler_->ControlBehaviour(button, ecbMoveBoth);
  resizeHandler_->ControlBehaviour(picContainer, ecbSizeBoth);
  resizeHandler_->ControlBehaviour(StatusBar1, ecbMoveVertical);
  resizeHandler_->ControlBehaviour(StatusBar1, ecbSizeWidth);
  resizeHandler_->Attach(platform::windowHandle(this));
  // Each pane has a resizer of its own because moving the splitter changes the pane widths while
  // the window stays the same size.
  for (int32_t i = 0; i < 2; ++i) {
    paneResizers_[i] = std::make_unique<clsResizeHandler>();
    paneResizers_[i]->ControlBehaviour(staSection[i], ecbFillWidth);
    paneResizers_[i]->ControlBehaviour(i == 0 ? static_cast<QWidget*>(tvMetaData) : rtfSQL, ecbFillBoth);
    paneResizers_[i]->Attach(platform::windowHandle(picSection[i]));
  }
  // Saved placement replaces the drawn one, after the resizers are attached and before the
  // splitter handler starts. Without settings the layout above stays.
  if (clsSettings* kept = modDialogParts::Settings()) {
    kept->RestoreSplitterState(*splSplitter);
    kept->RestoreFormState(*this);
  }
  splitter_ = std::make_unique<clsSplitterHandler>();
  splitter_->Init(splSplitter, platform::windowHandle(picContainer), picSection[0], picSection[1], 2500, 3500);
}

void frmDynamoSQL::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  // The handlers go first, while the widgets they were attached to still exist.
  splitter_.reset();
  for (auto& resizer : paneResizers_) resizer.reset();
  resizeHandler_.reset();
  // This runs from the destructor, where an escaping exception would end the program, so a failed
  // save is only traced.
  try {
    if (clsSettings* kept = modDialogParts::Settings()) {
      kept->SaveFormState(*this);
      kept->SaveSplitterState(*splSplitter);
    }
  } catch (const std::exception& e) {
    modDebug::DebugTrace(std::string("Saving the SQL editor's state failed: ") + e.what());
  }
}

std::string frmDynamoSQL::GetSelectedMetadataText() const { return highlighted_ != nullptr ? highlighted_->Key() : ""; }

void frmDynamoSQL::UnhighlightNode(QTreeWidgetItem* node) {
  if (node == nullptr) return;
  // The colours are set outright, not cleared, so they must match what an untouched node shows:
  // the tree's own Base, which Display changed, and the application's text colour.
  node->setBackground(0, tvMetaData->palette().color(QPalette::Base));
  node->setForeground(0, QApplication::palette().color(QPalette::WindowText));
}

void frmDynamoSQL::HighlightNode(QTreeWidgetItem* node) {
  auto* metadata = dynamic_cast<clsMetadataTreeItem*>(node);
  // A null node or an item of another class is ignored and the old highlight stays; picking the
  // same node again costs no repaint.
  if (metadata == nullptr || metadata == highlighted_) return;
  tvMetaData->setUpdatesEnabled(false);
  // Has to come before highlighted_ changes, or the old node would keep its highlight colours.
  UnhighlightNode(highlighted_);
  // The tree owns the item and this pointer only borrows it, so a node must not be deleted while
  // it is the highlighted one.
  highlighted_ = metadata;
  tvMetaData->setCurrentItem(metadata);
  metadata->setBackground(0, QApplication::palette().color(QPalette::Highlight));
  metadata->setForeground(0, QApplication::palette().color(QPalette::HighlightedText));
  tvMetaData->setUpdatesEnabled(true);
}

void frmDynamoSQL::UpdateInsertButton() { cmdInsert->setEnabled(highlighted_ != nullptr); }

void frmDynamoSQL::InsertSelectedMetadata() {
  rtfSQL->setFocus();
  rtfSQL->setSelText(GetSelectedMetadataText());
}

void frmDynamoSQL::CopySelectedMetadata() {
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  clipboard->setText(QString::fromStdString(GetSelectedMetadataText()));
}

void frmDynamoSQL::ShowMetadataProperties() {
  if (highlighted_ == nullptr) return;
  IDispatch* tag = highlighted_->Tag();
  const QIcon icon = highlighted_->icon(0);
  frmMetaDataProps::Display(this, textMember(tag, u"Name"), highlighted_->Key(), textMember(tag, u"Type"),
                            textMember(tag, u"Remarks"), icon.pixmap(16, 16));
}

void frmDynamoSQL::mnuMetadataPopup_Click() {
  const bool selected = highlighted_ != nullptr;
  // Index 2 is the separator and is left out. This is called right before the popup, so the states
  // follow the current highlight.
  for (int32_t i : {0, 1, 3}) mnuMetadata[i]->setEnabled(selected);
}

void frmDynamoSQL::mnuSQLPopup_Click() { editMenu->Enable(); }

std::unique_ptr<QMimeData> frmDynamoSQL::tvMetaData_OLEStartDrag(int32_t& allowedEffects) {
  dragging_ = true;
  auto data = std::make_unique<QMimeData>();
  data->setText(QString::fromStdString(GetSelectedMetadataText()));
  allowedEffects = 1;
  return data;
}

void frmDynamoSQL::tvMetaData_OLECompleteDrag() {
  if (dragging_) rtfSQL->setFocus();
  dragging_ = false;
}

void frmDynamoSQL::onSQLMouseDown(int32_t, float x, float y) {
  // Without a selection the caret goes to the click, so a right click inserts there.
  if (rtfSQL->SelLength() > 0) return;
  // The position arrives in twips and the point is built in pixels: at 15 twips per pixel, x =
  // 1500 becomes 100.
  const uint64_t point = modUtility::MakePoint(static_cast<int32_t>(x) / platform::twipsPerPixelX(),
                                               static_cast<int32_t>(y) / platform::twipsPerPixelY());
  rtfSQL->setSelStart(rtfSQL->CharFromPos(point));
}

void frmDynamoSQL::onTreeMouse(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  QTreeWidgetItem* node = tvMetaData->itemAt(mouse->position().toPoint());
  if (event->type() == QEvent::MouseButtonPress) {
    // Only a left press on a node can grow into a drag. The highlight moves whichever button is
    // pressed, so the menu opened by a right click acts on the node under the pointer.
    pressed_ = mouse->button() == Qt::LeftButton && node != nullptr;
    pressedAt_ = mouse->position().toPoint();
    if (node != nullptr && node != highlighted_) HighlightNode(node);
    UpdateInsertButton();
    rtfSQL->setFocus();
    return;
  }
  pressed_ = false;
  // The menu opens only if the release hits the highlighted node: a press on one node and a
  // release on another shows nothing. On empty space it opens only while no node is highlighted,
  // with its items disabled.
  const bool onSelected = node != nullptr ? node == highlighted_ : highlighted_ == nullptr;
  if (mouse->button() == Qt::RightButton && onSelected) {
    mnuMetadataPopup_Click();
    modPopupMenu::Popup(*mnuMetadataPopup, mouse->globalPosition().toPoint());
  }
  rtfSQL->setFocus();
}

bool frmDynamoSQL::eventFilter(QObject* watched, QEvent* event) {
  if (watched != tvMetaData->viewport()) return QDialog::eventFilter(watched, event);
  try {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
        onTreeMouse(event);
        return event->type() == QEvent::MouseButtonRelease;
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Below the start distance the move counts as part of a click. With a distance of 10,
        // moving 6 across and 5 down gives 11 and starts the drag; 6 and 3 gives 9 and does not.
        if (!pressed_ || highlighted_ == nullptr ||
            (mouse->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
          return false;
        // Cleared before exec, so later moves cannot start a second drag from the same press.
        pressed_ = false;
        int32_t allowed = 0;
        auto* drag = new QDrag(tvMetaData);
        // QDrag takes ownership of the data, hence the release. On return from exec the drag is
        // over, so the completion step can follow directly.
        drag->setMimeData(tvMetaData_OLEStartDrag(allowed).release());
        drag->exec(Qt::CopyAction);
        tvMetaData_OLECompleteDrag();
        return true;
      }
      default:
        return false;
    }
  } catch (const std::exception& e) {
    frmError::Display(1, kUnknownError, e.what());
    return true;
  }
}

void frmDynamoSQL::cmdDone_Click(int32_t index) {
  result_ = index == 0 ? 1 : 2;
  // Hidden, not destroyed, so Display can still read the result and the text.
  hide();
}

void frmDynamoSQL::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) UpdateInsertButton();
  QDialog::changeEvent(event);
}

void frmDynamoSQL::keyPressEvent(QKeyEvent* event) {
  // QDialog would press a default button on Enter and could close the editor in the middle of
  // typing, so the key stops here.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

// ---- the properties window

int32_t frmMetaDataProps::Display(QWidget* rParent, const std::string& sName, const std::string& sQualification,
                                  const std::string& sType, const std::string& sRemarks, const QPixmap& rPicture) {
  try {
    frmMetaDataProps form(rParent);
    form.txtName->setText(QString::fromStdString(sName));
    form.txtQualification->setText(QString::fromStdString(sQualification));
    form.txtType->setText(QString::fromStdString(sType));
    form.txtRemarks->setPlainText(QString::fromStdString(sRemarks));
    form.imgType->setPixmap(rPicture);
    platform::msgbox::runModal(form);
  } catch (const std::exception& e) {
    frmError::Display(1, kUnknownError, e.what());
    // 0 sets a failure apart from the 2 that a normal close returns, as this window has nothing to
    // confirm.
    return 0;
  }
  return 2;
}

frmMetaDataProps::frmMetaDataProps(QWidget* parent) : QDialog(parent) {
  setObjectName("frmMetaDataProps");
  setWindowTitle("Metadata Properties");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Gives back the box so that creating and greying it fit in one expression. Painting Base in the
  // button colour shows that the text cannot be edited.
  auto readOnly = [this](QLineEdit* box) {
    box->setReadOnly(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
    return box;
  };
  txtName = readOnly(new QLineEdit(this));
  txtQualification = readOnly(new QLineEdit(this));
  txtType = readOnly(new QLineEdit(this));
  imgType = new QLabel(this);
  imgType->setFixedSize(16, 16);
  txtRemarks = new QPlainTextEdit(this);
  txtRemarks->setReadOnly(true);
  QPalette remarks = txtRemarks->palette();
  remarks.setColor(QPalette::Base, remarks.color(QPalette::Button));
  txtRemarks->setPalette(remarks);
  cmdClose = new QPushButton("Close", this);
  cmdClose->setDefault(true);
  QObject::connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QFormLayout;
  fields->addRow("Name:", txtName);
  fields->addRow("Full qualification:", txtQualification);
  layout->addLayout(fields);
  auto* type = new QGroupBox("Type", this);
  auto* typeRow = new QHBoxLayout(type);
  typeRow->addWidget(imgType);
  typeRow->addWidget(txtType);
  layout->addWidget(type);
  layout->addWidget(new QLabel("Remarks:", this));
  layout->addWidget(txtRemarks);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdClose);
  layout->addLayout(buttons);
  resize(360, 300);
  // The window is fixed at the size its layout asks for, but not under 360 by 300: a hint of 400
  // by 280 gives 400 by 300.
  setFixedSize(sizeHint().expandedTo(QSize(360, 300)));
}
