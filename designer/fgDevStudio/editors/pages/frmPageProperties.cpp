/*
 * Edits one page of the model: its name, its description and its outgoing links. Display finds the
 * page and LoadPage fills the widgets; the links are cloned into links_, and the grid is only a
 * picture of that list, rebuilt by FillLinkGrid when its rows change. Tool buttons, menu and cell
 * editors act on links_ at currentRow_, which counts from 1 and is 0 without links, while the
 * grid's own rows count from 0. ApplyChanges, run by OK and Apply, writes the model: the
 * description, the links, then the new name.
 */
#include "editors/pages/frmPageProperties.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "FGAUTOUTILITYLib.h"
#include "editors/IEditorsApplication.h"
#include "editors/conditions/frmConditionDialogs.h"
#include "editors/conditions/frmConditionState.h"
#include "editors/editorPictures.h"
#include "editors/modEditorErrors.h"
#include "editors/modPopupMenu.h"
#include "forms/controls/RichTextBox.h"
#include "forms/controls/TabStrip.h"
#include "forms/frmError.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/modAppUtility.h"
#include "shell/modAutomation.h"
#include "shell/modDebug.h"
#include "shell/modGlobal.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"
#include "UCOStringUtils.h"

using modAutomation::Check;
using platform::ComPtr;

namespace {

constexpr int32_t kDefaultCondition = 3;
constexpr int32_t kInvalidName = 1034;
constexpr int32_t kRenameFailed = 1036;
constexpr int32_t kDuplicateTargets = 2070;
constexpr int32_t kConditionHeading = 2075;
constexpr int32_t kPageHeading = 2076;
constexpr int32_t kPageNotFound = 2077;
constexpr int32_t kNoTarget = 2078;
constexpr int32_t kLinkRefused = 2079;
// The three arrays below, cmdTools and the menu's actions share one order: New, Delete, Edit, Move
// Down, Move Up. cmdTools_Click gets that position as its index, so an entry moved in one of them
// has to move in all.
constexpr int32_t kToolPictures[5] = {131, 130, 105, 102, 104};
const char* const kToolTips[5] = {"New", "Delete", "Edit", "Move Down", "Move Up"};
const char* const kMenuCaptions[5] = {"&New", "&Delete", "&Edit", "Move &Down", "Move &Up"};
constexpr int32_t kRightButton = 2;

std::string modelText(IFAModel* model, HRESULT (IFAModel::*getter)(BSTR*)) { return modAutomation::ReadText(model, getter); }

int32_t buttonMask(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

std::string conditionText(const clsLink& link) {
  const std::string text = link.Condition() ? link.Condition()->Text() : std::string();
  return text.empty() ? modResources::LoadResString(kDefaultCondition) : text;
}

// Looks the page up by name in the model's collection. The BSTR is freed before Check, since an
// exception from Check would skip a later free.
ComPtr<IFAPage> pageNamed(IFAModel* model, const std::string& name) {
  ComPtr<IFAPageCollection> pages;
  Check(model->get_Pages(pages.put()));
  ComPtr<IFAPage> page;
  BSTR wanted = platform::toBstr(name);
  const HRESULT result = pages->Item(wanted, page.put());
  SysFreeString(wanted);
  Check(result);
  return page;
}

// Clones of the model's links from the page (exact name), in the stored order.
std::vector<ComPtr<clsLink>> linksFrom(IFAModel* model, const std::string& pageName) {
  std::vector<ComPtr<clsLink>> out;
  ComPtr<IFALinkCollection> links;
  Check(model->get_Links(links.put()));
  modAutomation::ForEachItem<IFALink>(links.get(), IID_IFALink, [&](IFALink* link) {
    if (modAutomation::ReadText(link, &IFALink::get_FromPage) != pageName) return;
    ComPtr<clsLink> copy = clsLink::Create();
    copy->Clone(*link);
    out.push_back(std::move(copy));
  });
  return out;
}

}  // namespace

frmPageProperties::frmPageProperties(QWidget* parent, IEditorsApplication& application)
    : QDialog(parent), application_(application) {
  setObjectName(QStringLiteral("frmPageProperties"));
  setWindowTitle(QStringLiteral("Page Properties"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setFixedSize(468, 352);

  tabMain = new TabStrip(this);
  tabMain->setObjectName(QStringLiteral("tabMain"));
  tabMain->setGeometry(6, 6, 456, 306);
  tabMain->setTabs(2);
  tabMain->setTabCaption(0, "General");
  tabMain->setTabCaption(1, "Links");
  // Both frames start below the tab row with a gap of 4 and leave 4 at the bottom: with a tab row
  // of 24, pageTop is 28 and pageHeight 274.
  const int pageTop = tabMain->TabHeight() + 4;
  const int pageHeight = 306 - pageTop - 4;

  fraGeneral = new QFrame;
  fraGeneral->setObjectName(QStringLiteral("fraGeneral"));
  fraGeneral->resize(448, pageHeight);
  imgPageIcon = new QLabel(fraGeneral);
  imgPageIcon->setObjectName(QStringLiteral("imgPageIcon"));
  imgPageIcon->setGeometry(8, 8, 32, 32);
  auto* lblName = new QLabel(QStringLiteral("Name:"), fraGeneral);
  lblName->setGeometry(52, 6, 200, 18);
  txtName = new QLineEdit(fraGeneral);
  txtName->setObjectName(QStringLiteral("txtName"));
  txtName->setGeometry(52, 24, 384, 24);
  auto* lblDescription = new QLabel(QStringLiteral("Description:"), fraGeneral);
  lblDescription->setGeometry(8, 56, 200, 18);
  txtDescription = new RichTextBox(fraGeneral);
  txtDescription->setObjectName(QStringLiteral("txtDescription"));
  txtDescription->setGeometry(8, 74, 428, pageHeight - 82);
  tabMain->PlaceControl(0, fraGeneral, 4, pageTop);

  fraLinks = new QFrame;
  fraLinks->setObjectName(QStringLiteral("fraLinks"));
  fraLinks->resize(448, pageHeight);
  flxLinks = new QTableWidget(fraLinks);
  flxLinks->setObjectName(QStringLiteral("flxLinks"));
  flxLinks->setGeometry(4, 4, 400, pageHeight - 8);
  flxLinks->setColumnCount(2);
  flxLinks->verticalHeader()->hide();
  flxLinks->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  flxLinks->setSelectionBehavior(QAbstractItemView::SelectRows);
  flxLinks->setSelectionMode(QAbstractItemView::SingleSelection);
  flxLinks->setEditTriggers(QAbstractItemView::NoEditTriggers);
  flxLinks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With scrolling by item the scroll bar's value counts rows, so cmdTools_Click can move the view
  // by one row by adding or taking 1.
  flxLinks->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  for (int32_t index = 0; index < 5; ++index) {
    auto* button = new QToolButton(fraLinks);
    button->setObjectName(QStringLiteral("cmdTools%1").arg(index));
    button->setToolTip(QString::fromLatin1(kToolTips[index]));
    button->setGeometry(410, 4 + index * 30, 28, 26);
    // Until a link is selected only New can be used; LoadPage relies on this for a page without
    // links, where it does not call UpdateToolButtons.
    button->setEnabled(index == kNew);
    cmdTools[index] = button;
    connect(button, &QToolButton::clicked, this, [this, index] { modEditorErrors::Guarded([&] { cmdTools_Click(index); }); });
  }
  mnuLinks = new QMenu(this);
  mnuLinks->setObjectName(QStringLiteral("mnuLinks"));
  for (int32_t index = 0; index < 5; ++index) {
    QAction* action = mnuLinks->addAction(QString::fromLatin1(kMenuCaptions[index]));
    connect(action, &QAction::triggered, this,
            [this, index] { modEditorErrors::Guarded([&] { cmdTools_Click(index); }); });
  }
  // The menu takes its enabled items from the buttons each time it opens, so UpdateToolButtons is
  // the one place that decides them.
  connect(mnuLinks, &QMenu::aboutToShow, this, [this] {
    for (int32_t index = 0; index < 5; ++index) mnuLinks->actions()[index]->setEnabled(cmdTools[index]->isEnabled());
  });
  cboPages = new QComboBox(fraLinks);
  cboPages->setObjectName(QStringLiteral("cboPages"));
  cboPages->hide();
  cmdEditCondition = new QPushButton(QStringLiteral("..."), fraLinks);
  cmdEditCondition->setObjectName(QStringLiteral("cmdEditCondition"));
  cmdEditCondition->setToolTip(QStringLiteral("Edit"));
  cmdEditCondition->setAutoDefault(false);
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSizeF(9.75);
  arial.setBold(true);
  cmdEditCondition->setFont(arial);
  cmdEditCondition->hide();
  tabMain->PlaceControl(1, fraLinks, 4, pageTop);

  const char* const captions[3] = {"OK", "Cancel", "&Apply"};
  for (int32_t index = 0; index < 3; ++index) {
    auto* button = new QPushButton(QString::fromLatin1(captions[index]), this);
    button->setObjectName(QStringLiteral("cmdDone%1").arg(index));
    button->setGeometry(214 + index * 84, 320, 78, 26);
    button->setDefault(index == kOK);
    button->setAutoDefault(false);
    cmdDone[index] = button;
    connect(button, &QPushButton::clicked, this, [this, index] { modEditorErrors::Guarded([&] { cmdDone_Click(index); }); });
  }

  connect(txtName, &QLineEdit::textChanged, this, [this] { txtName_Change(); });
  tabMain->addClick([this](int32_t) { tabMain_Click(); });
  // activated comes only from a choice by the user, so filling the combo in code does not write to
  // links_.
  connect(cboPages, QOverload<int>::of(&QComboBox::activated), this,
          [this](int index) { modEditorErrors::Guarded([&] { cboPages_Click(index); }); });
  connect(cmdEditCondition, &QPushButton::clicked, this, [this] { modEditorErrors::Guarded([&] { cmdEditCondition_Click(); }); });
  connect(flxLinks->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { flxLinks_Scroll(); });
  connect(flxLinks, &QTableWidget::currentCellChanged, this, [this] { flxLinks_SelChange(); });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (old != nullptr && (old == cboPages || old == cmdEditCondition || cboPages->isAncestorOf(old)))
      HideCellEditorsOnFocusLoss(now);
  });
  flxLinks->viewport()->installEventFilter(this);

  // Form_Load: the pictures of the tool buttons.
  for (int32_t index = 0; index < 5; ++index) cmdTools[index]->setIcon(editorPictures::ToolPicture(kToolPictures[index]));
}

frmPageProperties::~frmPageProperties() { flxLinks->viewport()->removeEventFilter(this); }

// Returns 1 when OK has applied the changes, 2 on Cancel and 0 when an exception was shown
// instead, such as for a page that cannot be found.
int32_t frmPageProperties::Display(QWidget* rParent, const std::string& sPageName, IEditorsApplication& application) {
  try {
    frmPageProperties form(rParent, application);
    ComPtr<IFAModel> model = application.Model();
    ComPtr<IFAPage> page = pageNamed(model.get(), sPageName);
    modDebug::DebugAssert(page);
    if (!page) throw std::runtime_error(modUtility::FormatResString(kPageNotFound, sPageName));
    form.page_ = page;
    form.pageName_ = modAutomation::ReadText(page.get(), &IFAPage::get_Name);
    form.result_ = 2;

    form.cboPages->setFont(form.flxLinks->font());
    // The combo gets the grid's font first, as its height depends on it; the rows then get that
    // height, so that cboPages fits over a cell.
    const int rowHeight = form.cboPages->sizeHint().height();
    form.flxLinks->verticalHeader()->setMinimumSectionSize(rowHeight);
    form.flxLinks->verticalHeader()->setDefaultSectionSize(rowHeight);
    form.cmdEditCondition->resize(rowHeight, rowHeight - 1);
    // Lines are not wrapped at the box's edge.
    form.txtDescription->setLineWrapMode(QTextEdit::NoWrap);
    const int32_t headings[2] = {kConditionHeading, kPageHeading};
    for (int column = 0; column < 2; ++column) {
      auto* heading = new QTableWidgetItem(QString::fromStdString(modResources::LoadResString(headings[column])));
      QFont bold = heading->font();
      bold.setBold(true);
      heading->setFont(bold);
      heading->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      form.flxLinks->setHorizontalHeaderItem(column, heading);
    }

    form.LoadPage();
    platform::msgbox::runModal(form);
    if (rParent != nullptr) rParent->update();
    return form.result_;
  } catch (const std::exception& failure) {
    modEditorErrors::ShowUnknownError(failure);
    return 0;
  }
}

void frmPageProperties::LoadPage() {
  ComPtr<IFAModel> model = application_.Model();
  // The first match decides: a page that is both entry and exit page gets role 2 and so keeps its
  // Links tab.
  pageRole_ = 1;
  if (pageName_ == modelText(model.get(), &IFAModel::get_EntryPage)) {
    pageRole_ = 2;
  } else if (pageName_ == modelText(model.get(), &IFAModel::get_ExitPage)) {
    pageRole_ = 3;
  } else if (pageName_ == modelText(model.get(), &IFAModel::get_ErrorPage)) {
    pageRole_ = 4;
  }
  imgPageIcon->setPixmap(editorPictures::PageRolePicture(pageRole_).pixmap(32, 32));
  // The exit and error pages end the application: they have no links.
  tabMain->setTabVisible(1, pageRole_ != 3 && pageRole_ != 4);
  txtName->setText(QString::fromStdString(pageName_));
  txtDescription->setText(modAutomation::ReadText(page_.get(), &IFAPage::get_Description));
  LoadLinks();
  FillLinkGrid();
  if (linkCount() > 0)
    SelectLinkRow(1);
  else
    currentRow_ = 0;
}

void frmPageProperties::LoadLinks() { links_ = linksFrom(application_.Model().get(), pageName_); }

void frmPageProperties::FillLinkGrid() {
  flxLinks->setUpdatesEnabled(false);
  // Rebuilding can move the grid's cursor; its signal is held back because currentRow_ still
  // belongs to the old list. The caller settles currentRow_ afterwards.
  const QSignalBlocker quiet(flxLinks);
  flxLinks->clearContents();
  const int32_t count = linkCount();
  // An empty list still keeps one row, which has no cell items; code that reads items has to check
  // linkCount() first.
  flxLinks->setRowCount(std::max(1, count));
  for (int32_t row = 0; row < count; ++row) {
    const clsLink& link = *links_[static_cast<size_t>(row)].get();
    flxLinks->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(conditionText(link))));
    flxLinks->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(link.ToPage)));
  }
  flxLinks->setUpdatesEnabled(true);
  const QColor lines = count > 0 ? QColor(192, 192, 192) : flxLinks->palette().color(QPalette::Base);
  flxLinks->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: %1; }").arg(lines.name()));
  flxLinks->setEnabled(count > 0);
  if (count == 0) flxLinks->clearSelection();
  SizeLinkColumns();
}

void frmPageProperties::SizeLinkColumns() {
  const int half = flxLinks->viewport()->width() / 2;
  flxLinks->setColumnWidth(0, half);
  flxLinks->setColumnWidth(1, half);
}

// Makes a row, counted from 1, the current one and brings it into range: with 3 links, 5 becomes 3
// and 0 becomes 1; without links it becomes 0. Callers can therefore pass a row that has just been
// deleted.
void frmPageProperties::SelectLinkRow(int32_t row) {
  if (row < 1) row = 1;
  // currentRow_ is set before the grid's cursor moves, because that can scroll the grid:
  // flxLinks_Scroll then calls back here with currentRow_ and must find the new row. The blocker
  // below stops only the grid's signals, not those of its scroll bar.
  currentRow_ = linkCount() > 0 ? std::min(row, linkCount()) : 0;
  if (currentRow_ > 0) {
    const QSignalBlocker quiet(flxLinks);
    flxLinks->setCurrentCell(currentRow_ - 1, 0);
    flxLinks->selectRow(currentRow_ - 1);
  }
  UpdateToolButtons();
}

// Move Down needs a row below and Move Up one above: with 3 links, row 1 can only go down, row 2
// both ways and row 3 only up.
void frmPageProperties::UpdateToolButtons() {
  const int32_t n = linkCount();
  const int32_t r = currentRow_;
  cmdTools[kNew]->setEnabled(true);
  cmdTools[kDelete]->setEnabled(n > 0 && r > 0);
  cmdTools[kEdit]->setEnabled(n > 0 && r > 0);
  cmdTools[kMoveDown]->setEnabled(n > 0 && r > 0 && r < n);
  cmdTools[kMoveUp]->setEnabled(n > 0 && r > 1);
}

void frmPageProperties::cmdTools_Click(int32_t index) {
  // Taking the focus closes cell editors that are still open, through HideCellEditorsOnFocusLoss,
  // before the rows under them change.
  if (flxLinks->isEnabled()) flxLinks->setFocus();
  // The first row in view, counted from 1. Like r and n it holds the state before the change; code
  // that needs the new count calls linkCount() again.
  const int32_t top = flxLinks->rowAt(0) + 1;
  const int32_t r = currentRow_;
  const int32_t n = linkCount();
  QScrollBar* scroll = flxLinks->verticalScrollBar();
  switch (index) {
    case kNew: {
      ComPtr<clsLink> link = clsLink::Create();
      // A new link starts with the exit page as its target, so two new links left unchanged share
      // a target and CheckLinks refuses them.
      link->FromPage = pageName_;
      link->ToPage = modelText(application_.Model().get(), &IFAModel::get_ExitPage);
      link->Condition(*clsExpression::Create().get());
      links_.push_back(std::move(link));
      FillLinkGrid();
      flxLinks->scrollToItem(flxLinks->item(linkCount() - 1, 0), QAbstractItemView::PositionAtTop);
      SelectLinkRow(linkCount());
      break;
    }
    case kDelete:
      if (r < 1 || r > n) break;
      links_.erase(links_.begin() + (r - 1));
      FillLinkGrid();
      // The next link moves up into the place of the deleted one: deleting row 2 of 3 keeps row 2
      // selected, deleting row 3 of 3 selects row 2.
      SelectLinkRow(r <= linkCount() ? r : r - 1);
      break;
    case kEdit:
      if (r >= 1 && r <= n) ShowCellEditors(r);
      break;
    case kMoveDown: {
      if (r < 1 || r >= n) break;
      std::swap(links_[static_cast<size_t>(r - 1)], links_[static_cast<size_t>(r)]);
      FillLinkGrid();
      SelectLinkRow(r + 1);
      // Keeps the row after the moved one in view. Moving row 2 of 5 makes it row 3; index r + 1
      // is 3, which is row 4 counted from 1, and if that is not fully visible the view goes down
      // by one. A link that is now the last is scrolled to itself.
      if (r + 2 <= n) {
        const QRect below = flxLinks->visualRect(flxLinks->model()->index(r + 1, 0));
        if (!flxLinks->viewport()->rect().contains(below)) scroll->setValue(scroll->value() + 1);
      } else {
        flxLinks->scrollToItem(flxLinks->item(r, 0), QAbstractItemView::PositionAtTop);
      }
      break;
    }
    case kMoveUp:
      if (r < 2 || r > n) break;
      std::swap(links_[static_cast<size_t>(r - 1)], links_[static_cast<size_t>(r - 2)]);
      FillLinkGrid();
      // The link was the first row in view, so the view goes up one row with it.
      if (r == top) scroll->setValue(scroll->value() - 1);
      SelectLinkRow(r - 1);
      break;
  }
}

// Lays the combo over the page cell and the button at the right end of the condition cell. The row
// has to be a link's, 1 to linkCount(), as links_ is read without a check; the callers test it.
void frmPageProperties::ShowCellEditors(int32_t row) {
  currentRow_ = row;
  flxLinks->setUpdatesEnabled(false);
  {
    const QSignalBlocker quiet(flxLinks);
    // The cursor on the page cell, the row not highlighted while its editors show.
    flxLinks->selectionModel()->setCurrentIndex(flxLinks->model()->index(row - 1, 1), QItemSelectionModel::NoUpdate);
    flxLinks->clearSelection();
  }
  // The rectangles are read after the cursor has moved, which can scroll the grid. They are in
  // viewport coordinates, so origin shifts them into fraLinks, the parent of the editors.
  const QPoint origin = flxLinks->viewport()->mapTo(fraLinks, QPoint(0, 0));
  const QRect condition = flxLinks->visualRect(flxLinks->model()->index(row - 1, 0));
  const QRect pageCell = flxLinks->visualRect(flxLinks->model()->index(row - 1, 1));
  // Lines up the right edges: with origin at 0, a cell from 0 to 199 and a button 24 wide give x =
  // 176.
  cmdEditCondition->move(origin.x() + condition.right() + 1 - cmdEditCondition->width(), origin.y() + condition.top());
  // FillComboWithPageNames looks at the grid's current cell, so the cursor has to be moved before
  // this call.
  FillComboWithPageNames(*cboPages, links_[static_cast<size_t>(row - 1)]->ToPage);
  cboPages->setGeometry(origin.x() + pageCell.left(), origin.y() + pageCell.top(), pageCell.width(),
                        cboPages->sizeHint().height());
  flxLinks->setUpdatesEnabled(true);
  cboPages->show();
  cmdEditCondition->show();
  cboPages->raise();
  cmdEditCondition->raise();
  cmdEditCondition->setFocus();
}

void frmPageProperties::HideCellEditors() {
  cboPages->hide();
  cmdEditCondition->hide();
  SelectLinkRow(currentRow_);
}

void frmPageProperties::HideCellEditorsOnFocusLoss(QWidget* now) {
  if (!cboPages->isVisible() && !cmdEditCondition->isVisible()) return;
  // Focus that goes to the other editor or into the combo's drop-down list keeps both open.
  // Anything else closes them, also a change to another window, when now may be null.
  const bool toTheOther = QApplication::activeWindow() == this && now != nullptr &&
                          (now == cboPages || now == cmdEditCondition || cboPages->isAncestorOf(now) ||
                           (cboPages->view() != nullptr && (now == cboPages->view() || cboPages->view()->isAncestorOf(now))));
  if (!toTheOther) HideCellEditors();
}

void frmPageProperties::FillComboWithPageNames(QComboBox& rCombo, const std::string& sPageToSelect) {
  rCombo.setUpdatesEnabled(false);
  rCombo.clear();
  ComPtr<IFAModel> model = application_.Model();
  const std::string errorPage = modelText(model.get(), &IFAModel::get_ErrorPage);
  std::vector<std::string> names;
  ComPtr<IFAPageCollection> pages;
  Check(model->get_Pages(pages.put()));
  modAutomation::ForEachItem<IFAPage>(pages.get(), IID_IFAPage, [&](IFAPage* page) {
    // A link never leads to the error page.
    const std::string name = modAutomation::ReadText(page, &IFAPage::get_Name);
    if (name != errorPage) names.push_back(name);
  });
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  });
  for (const std::string& name : names) rCombo.addItem(QString::fromStdString(name));
  // addItem has already selected the first page. Without this line the combo would show that page
  // for a link whose target is empty or not in the list.
  rCombo.setCurrentIndex(-1);
  const QTableWidgetItem* cell = flxLinks->currentItem();
  if (cell != nullptr && !cell->text().isEmpty()) {
    for (int i = 0; i < rCombo.count(); ++i) {
      if (UCOStringUtils::cmpNoCase(rCombo.itemText(i).toStdString(), sPageToSelect)) {
        rCombo.setCurrentIndex(i);
        break;
      }
    }
  }
  rCombo.setUpdatesEnabled(true);
}

// Changes the cell's text and the link together, as the grid is not rebuilt here. The model gets
// the new target with the next ApplyChanges.
void frmPageProperties::cboPages_Click(int32_t index) {
  if (currentRow_ < 1 || currentRow_ > linkCount() || index < 0) return;
  const QString name = cboPages->itemText(index);
  flxLinks->item(currentRow_ - 1, 1)->setText(name);
  links_[static_cast<size_t>(currentRow_ - 1)]->ToPage = name.toStdString();
}

void frmPageProperties::cmdEditCondition_Click() {
  if (currentRow_ < 1 || currentRow_ > linkCount()) return;
  clsLink& link = *links_[static_cast<size_t>(currentRow_ - 1)].get();
  frmLinkCondition::Display(this, link.Condition().get(), application_);
  FillLinkGrid();
  SelectLinkRow(currentRow_);
}

int32_t frmPageProperties::rowAt(int y) const {
  const int row = flxLinks->rowAt(y);
  return row < 0 ? 0 : row + 1;
}

// Handles presses, releases and double clicks on the grid and returns true for them, so the table
// does no selecting of its own; currentRow_ changes through SelectLinkRow and ShowCellEditors
// instead.
bool frmPageProperties::eventFilter(QObject* watched, QEvent* event) {
  if (watched != flxLinks->viewport()) return QDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Focus first, then the handler: this closes editors that are open. The other way round it
      // would close those that flxLinks_MouseDown has just opened.
      flxLinks->setFocus();
      modEditorErrors::Guarded([&] { flxLinks_MouseDown(buttonMask(mouse->button()), rowAt(static_cast<int>(mouse->position().y()))); });
      return true;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      flxLinks_MouseUp(buttonMask(mouse->button()));
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // The second press of a double click.
      lastButton_ = buttonMask(mouse->button());
      modEditorErrors::Guarded([&] { flxLinks_DblClick(rowAt(static_cast<int>(mouse->position().y()))); });
      return true;
    }
    default:
      return QDialog::eventFilter(watched, event);
  }
}

// A left press on the row that is already current opens its editors; any other press on a link's
// row only selects it. A right press selects as well, so the menu opened by the release acts on
// the row under the mouse.
void frmPageProperties::flxLinks_MouseDown(int32_t button, int32_t row) {
  lastButton_ = button;
  const bool linkRow = row >= 1 && row <= linkCount();
  if (modUtility::IsLeftButton(button) && linkRow && row == currentRow_) {
    ShowCellEditors(row);
    return;
  }
  if (linkRow) SelectLinkRow(row);
}

void frmPageProperties::flxLinks_MouseUp(int32_t button) {
  lastButton_ = button;
  // While the editors show, the row has to stay without highlight, so the release after a press
  // that opened them selects nothing.
  if (modUtility::IsLeftButton(button) && !cboPages->isVisible()) SelectLinkRow(currentRow_);
  if ((button & kRightButton) != 0 && flxLinks->isEnabled()) modPopupMenu::Popup(*mnuLinks, QCursor::pos());
}

// Qt sends a double click as press, release, double click, release. On a row not yet current the
// first press selects it and this opens the editors.
void frmPageProperties::flxLinks_DblClick(int32_t row) {
  if (modUtility::IsLeftButton(lastButton_) && row >= 1 && row <= linkCount()) ShowCellEditors(row);
}

void frmPageProperties::flxLinks_Scroll() {
  // The editors do not move with the rows, so a scroll would leave them over the wrong cells.
  if (cboPages->isVisible() || cmdEditCondition->isVisible()) {
    cboPages->hide();
    cmdEditCondition->hide();
  }
  SelectLinkRow(currentRow_);
}

void frmPageProperties::flxLinks_SelChange() { UpdateToolButtons(); }

void frmPageProperties::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Form_Activate();
}

void frmPageProperties::Form_Activate() { modAppUtility::EnableTabControls(*tabMain); }

void frmPageProperties::tabMain_Click() { modAppUtility::EnableTabControls(*tabMain); }

void frmPageProperties::txtName_Change() {
  const std::string name = txtName->text().toStdString();
  // Only the tests for an empty name and a blank run at each change; the file name test comes in
  // validName when a button is pressed.
  cmdDone[kOK]->setEnabled(!name.empty() && name.find(' ') == std::string::npos);
}

// Esc and the window's close box end here too, so result_ is 2 however the dialog is left without
// OK.
void frmPageProperties::reject() {
  result_ = 2;
  QDialog::reject();
}

bool frmPageProperties::validName(const std::string& name) const {
  if (name.empty() || name.find(' ') != std::string::npos) return false;
  BSTR text = platform::toBstr(name);
  VARIANT_BOOL valid = VARIANT_FALSE;
  const HRESULT result = modGlobal::gUtility().IsValidFileName(text, &valid);
  SysFreeString(text);
  Check(result);
  return valid != VARIANT_FALSE;
}

void frmPageProperties::showInvalidName(const std::string& name) {
  namespace mb = platform::msgbox;
  mb::messageBox({platform::windowHandle(this), modUtility::FormatResString(kInvalidName, name),
                  modResources::LoadResString(kRenameFailed), mb::MB_OK | mb::MB_ICONERROR});
}

void frmPageProperties::cmdDone_Click(int32_t index) {
  if (index == kOK || index == kApply) {
    const std::string name = txtName->text().toStdString();
    if (!validName(name)) {
      showInvalidName(name);
      return;
    }
  }
  switch (index) {
    case kOK:
      result_ = 1;
      // Refused changes leave the dialog open with result_ back at 2, so that closing it
      // afterwards counts as Cancel.
      if (!ApplyChanges()) {
        result_ = 2;
        return;
      }
      accept();
      break;
    case kCancel:
      reject();
      break;
    case kApply:
      // links_ is read again from the model, so that further editing starts from what was stored.
      // A later Cancel does not take back what Apply wrote.
      if (ApplyChanges()) LoadLinks();
      break;
  }
}

bool frmPageProperties::CheckLinks() {
  for (size_t row = 0; row < links_.size(); ++row) {
    if (!links_[row]->ToPage.empty()) continue;
    namespace mb = platform::msgbox;
    mb::messageBox({platform::windowHandle(this), modUtility::FormatResString(kNoTarget, std::to_string(row + 1)),
                    modResources::LoadResString(1), mb::MB_OK | mb::MB_ICONEXCLAMATION});
    return false;
  }
  std::vector<std::string> repeated;
  // A repeated target goes into the list once: targets A, B, A, C, B give "A, B". The compare is
  // case-sensitive.
  for (const ComPtr<clsLink>& link : links_) {
    const auto same = std::count_if(links_.begin(), links_.end(),
                                    [&](const ComPtr<clsLink>& other) { return other->ToPage == link->ToPage; });
    if (same > 1 && std::find(repeated.begin(), repeated.end(), link->ToPage) == repeated.end())
      repeated.push_back(link->ToPage);
  }
  if (repeated.empty()) return true;
  std::string list;
  for (const std::string& page : repeated) list += (list.empty() ? "" : ", ") + page;
  frmError::Display(1, kDuplicateTargets, list);
  return false;
}

bool frmPageProperties::ApplyChanges() {
  // Nothing is written for links the model would refuse.
  if (!CheckLinks()) return false;
  // The old description is kept, because the links are written after it and their refusal has to
  // undo it.
  const std::string description = modAutomation::ReadText(page_.get(), &IFAPage::get_Description);
  modAutomation::WriteText(page_.get(), &IFAPage::put_Description, txtDescription->Text());
  if (!WriteLinks()) {
    modAutomation::WriteText(page_.get(), &IFAPage::put_Description, description);
    return false;
  }
  // A failed rename has told the user why; the description and the links stay written.
  const std::string newName = txtName->text().toStdString();
  // The rename comes last, since WriteLinks finds and writes the links under the old name. After
  // it pageName_, page_ and the copies' FromPage have to follow, or the next Apply would work on a
  // page name that is gone.
  if (application_.RenamePage(pageName_, newName, true) && newName != pageName_) {
    pageName_ = newName;
    page_ = pageNamed(application_.Model().get(), pageName_);
    for (const ComPtr<clsLink>& link : links_) link->FromPage = pageName_;
  }
  return true;
}

// Replaces all links of the page: remembers the stored ones, removes them and adds links_ in list
// order, which is how a new order gets into the model. If one is refused, those added before it
// are removed again and the old ones put back. With three links and the second refused, the first
// has been added and is taken out again.
bool frmPageProperties::WriteLinks() {
  ComPtr<IFAModel> model = application_.Model();
  const std::vector<ComPtr<clsLink>> before = linksFrom(model.get(), pageName_);
  // The first link the model did not take, with why; null when all went in.
  std::string why;
  const auto writeAll = [&](const std::vector<ComPtr<clsLink>>& links) -> const clsLink* {
    for (const ComPtr<clsLink>& link : links) {
      try {
        ComPtr<IFALink> added = application_.AddLink(link->FromPage, link->ToPage, "", false);
        if (!added) return link.get();
        ComPtr<IFAExpression> condition;
        Check(added->get_Condition(condition.put()));
        if (link->Condition()) frmConditionState::AppendParts(*link->Condition().get(), *condition.get());
      } catch (const std::exception& failure) {
        why = failure.what();
        return link.get();
      }
    }
    return nullptr;
  };
  application_.RemoveLinksFrom(pageName_, true);
  const clsLink* refused = writeAll(links_);
  if (refused == nullptr) return true;
  const std::string from = refused->FromPage;
  const std::string to = refused->ToPage;
  // Copied before the next writeAll, which would overwrite why if an old link fails as well.
  const std::string reason = why;
  // The page gets its links back as they were; the dialog keeps its copies for another try.
  application_.RemoveLinksFrom(pageName_, false);
  if (writeAll(before) != nullptr) modDebug::DebugTrace("Could not put back the links of " + pageName_);
  frmError::DisplayNoResource(1, modUtility::FormatResString(kLinkRefused, from, to), reason);
  return false;
}
