/*
 * Turns the top-level rows of a QTreeWidget into a list whose positions count from 1 and whose
 * widths are twips, converting to Qt's positions from 0 and to pixels on the way. Texts live in
 * the Qt items, while columns_ holds an object for each column, added in step with the column
 * count. ListItem's text setters and the sort setters end in sortNow; a new item goes through
 * placeSorted instead. Window messages are answered in handleMessage, and mouse events reach the
 * registered handlers from the Qt overrides.
 */
#include "forms/controls/ListView.h"

#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "forms/controls/ClassProcedure.h"
#include "forms/controls/EventMasks.h"
#include "forms/controls/ImageList.h"
#include "forms/controls/Keys.h"
#include "platform/imagelist.h"

namespace {

constexpr int32_t kDefaultColumnTwips = 1440;

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Draws a section's icon at the right of its text.
class ListViewHeader : public QHeaderView {
 public:
  explicit ListViewHeader(ListView& owner) : QHeaderView(Qt::Horizontal, &owner), owner_(owner) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    // The base leaves the painter clipped to nothing; draw the icon in the state it came in.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // ColumnHeaderList::Add raises the column count before it stores the ColumnHeader, so a
    // section can exist for a moment without an entry here.
    if (logicalIndex < 0 || logicalIndex >= static_cast<int>(owner_.columns_.size())) return;
    const int32_t icon = owner_.columns_[static_cast<size_t>(logicalIndex)]->Icon();
    if (icon < 1 || owner_.headerIcons_ == nullptr) return;
    const platform::ImageListHandle list = owner_.headerIcons_->hImageList();
    int32_t width = 0, height = 0;
    if (!platform::imageListIconSize(list, width, height)) return;
    const int textWidth = fontMetrics().horizontalAdvance(owner_.headerItem()->text(logicalIndex));
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // The icon follows the text but gives way to the right edge. With left 100, margin 4 and a
    // text 50 wide it starts at 158; if the section ends at 150 and the icon is 16 wide, it starts
    // at 132, over the text.
    const int x = std::min(rect.left() + margin + textWidth + 4, rect.right() - width - 2);
    painter->save();
    // In a section narrower than the icon the position can fall left of the section, and the clip
    // keeps the icon out of its neighbour.
    painter->setClipRect(rect);
    platform::imageListDraw(list, icon - 1, *painter, x, rect.top() + (rect.height() - height) / 2);
    painter->restore();
  }

 private:
  ListView& owner_;
};

// Hands an edited text to AfterLabelEdit, which may change or refuse it.
class LabelEditDelegate : public QStyledItemDelegate {
 public:
  explicit LabelEditDelegate(ListView& owner) : QStyledItemDelegate(&owner), owner_(owner) {}

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr) return;
    std::string text = line->text().toStdString();
    // The handlers get the text by reference, so the model receives what they left in it, not what
    // was typed. After a refusal the model is not touched and the old text stays.
    if (owner_.finishLabelEdit(text)) model->setData(index, qt(text), Qt::EditRole);
  }

 private:
  ListView& owner_;
};

// ---- ColumnHeader

std::string ColumnHeader::Text() const { return owner_.headerItem()->text(index_ - 1).toStdString(); }

void ColumnHeader::setText(const std::string& text) { owner_.headerItem()->setText(index_ - 1, qt(text)); }

int32_t ColumnHeader::Width() const { return owner_.columnWidth(index_ - 1) * platform::twipsPerPixelX(); }

// Rounds to whole pixels, so Width may read back a little different: at 15 twips a pixel, 1000
// twips become 67 pixels and read as 1005. A negative width counts as 0.
void ColumnHeader::setWidth(int32_t twips) {
  owner_.setColumnWidth(index_ - 1, static_cast<int>(std::lround(static_cast<double>(std::max(twips, 0)) /
                                                                   platform::twipsPerPixelX())));
}

void ColumnHeader::setIcon(int32_t icon) {
  icon_ = icon;
  owner_.header_->viewport()->update();
}

// ---- ListSubItem and ListItem

std::string ListSubItem::Text() const { return item_.SubItems(index_); }
void ListSubItem::setText(const std::string& text) { item_.setSubItems(index_, text); }
std::string ListSubItem::ToolTipText() const { return item_.toolTip(index_).toStdString(); }
void ListSubItem::setToolTipText(const std::string& text) { item_.setToolTip(index_, qt(text)); }

// Searched for at each call, since sorting and removal move items. An item that is not in the
// view, as during sortNow, gives 0.
int32_t ListItem::Index() const { return owner_.indexOfTopLevelItem(const_cast<ListItem*>(this)) + 1; }

std::string ListItem::Text() const { return text(0).toStdString(); }

// Hides the Qt setter of the same name in order to sort again; the qualified call inside sets the
// text without sorting.
void ListItem::setText(const std::string& value) {
  QTreeWidgetItem::setText(0, qt(value));
  if (owner_.sorted_ && owner_.sortKey_ == 0) owner_.sortNow();
}

std::string ListItem::SubItems(int32_t index) const {
  if (index < 1) throw std::invalid_argument("Index out of bounds");
  return text(index).toStdString();
}

void ListItem::setSubItems(int32_t index, const std::string& value) {
  // Column 0 is the item's own text, so with three columns the positions 1 and 2 are accepted.
  // Writing is stricter than SubItems, which reads any position from 1 up.
  if (index < 1 || index >= owner_.ColumnHeaders().Count()) throw std::invalid_argument("Index out of bounds");
  QTreeWidgetItem::setText(index, qt(value));
  if (owner_.sorted_ && owner_.sortKey_ == index) owner_.sortNow();
}

void ListItem::setSmallIcon(int32_t icon) {
  smallIcon_ = icon;
  showIcon();
}

// A number outside the list shows no icon but is kept in smallIcon_, so it takes effect when
// setSmallIcons later brings a list that has it. The icon is a copy of the picture taken at this
// call.
void ListItem::showIcon() {
  ImageList* list = owner_.smallIcons_;
  if (list == nullptr || smallIcon_ < 1 || smallIcon_ > list->ListImages().Count()) {
    setIcon(0, QIcon());
    return;
  }
  setIcon(0, QIcon(list->ListImages().Item(smallIcon_).Picture()));
}

bool ListItem::Checked() const { return checkState(0) == Qt::Checked; }

void ListItem::setChecked(bool checked) { setCheckState(0, checked ? Qt::Checked : Qt::Unchecked); }

// Selecting goes through the view, which also makes this the current item; deselecting leaves the
// current item where it is.
void ListItem::setSelected(bool selected) {
  if (selected) {
    owner_.setSelectedItem(this);
  } else {
    QTreeWidgetItem::setSelected(false);
  }
}

void ListItem::EnsureVisible() { owner_.scrollToItem(this); }

// ---- ListView

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
  header_ = new ListViewHeader(*this);
  setHeader(header_);
  header_->setStretchLastSection(false);
  // A header view made by hand does not report clicks until its sections are clickable, and the
  // column-click handlers depend on that signal.
  header_->setSectionsClickable(true);
  header_->setSectionsMovable(false);
  header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAllColumnsShowFocus(true);
  setItemDelegate(new LabelEditDelegate(*this));
  // A tree widget starts with one column; starting from none keeps the column count equal to the
  // size of columns_.
  setColumnCount(0);
  setHeaderLabels({});
  setLabelEdit(lvwAutomatic);
  QObject::connect(header_, &QHeaderView::sectionClicked, this, [this](int section) {
    if (section < 0 || section >= static_cast<int>(columns_.size())) return;
    ColumnHeader& column = *columns_[static_cast<size_t>(section)];
    // A copy is called, so a handler may register another one without upsetting the loop.
    const std::vector<ColumnClickHandler> handlers = columnClick_;
    for (const ColumnClickHandler& handler : handlers) handler(column);
  });
  // From here on messages can reach handleMessage, which uses header_, so the header has to be in
  // place first.
  controls::ClassProcedure<ListView>::Install(this);
}

// Once the entry is gone, messages still to come for this window, WM_DESTROY among them, go to the
// default procedure and not to a half-destroyed object.
ListView::~ListView() { controls::ClassProcedure<ListView>::Leave(platform::windowHandle(this)); }

platform::WindowHandle ListView::hWnd() { return platform::windowHandle(this); }

QHeaderView* ListView::headerWindow() const { return header_; }

ColumnHeader& ListView::ColumnHeaderList::Add(const std::string& text, int32_t widthTwips) {
  const int32_t index = Count() + 1;
  owner_.setColumnCount(index);
  // Held by pointer, so references handed out earlier stay valid when the vector grows.
  owner_.columns_.push_back(std::unique_ptr<ColumnHeader>(new ColumnHeader(owner_, index)));
  ColumnHeader& column = *owner_.columns_.back();
  column.setText(text);
  column.setWidth(widthTwips < 0 ? kDefaultColumnTwips : widthTwips);
  return column;
}

ColumnHeader& ListView::ColumnHeaderList::Item(int32_t index) const {
  if (index < 1 || index > Count()) throw std::invalid_argument("Index out of bounds");
  return *owner_.columns_[static_cast<size_t>(index - 1)];
}

ListItem& ListView::ListItemList::Add(const std::string& key, const std::string& text, int32_t smallIcon) {
  return Add(Count() + 1, key, text, smallIcon);
}

ListItem& ListView::ListItemList::Add(int32_t index, const std::string& key, const std::string& text,
                                      int32_t smallIcon) {
  if (index < 1 || index > Count() + 1) throw std::invalid_argument("Index out of bounds");
  if (!key.empty()) {
    // Runs before the item is made, so a refused key leaves the list unchanged. It walks the whole
    // list, which makes adding many keyed items quadratic; items without a key skip it.
    for (int i = 0; i < Count(); ++i)
      if (controls::SameKey(static_cast<ListItem*>(owner_.topLevelItem(i))->Key(), key))
        throw std::invalid_argument("Key is not unique in collection");
  }
  auto* item = new ListItem(owner_, key);
  item->setFlags(item->flags() | Qt::ItemIsEditable | (owner_.checkboxes_ ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
  // The base setter is named on purpose: ListItem::setText could start a sort while this item is
  // not yet in the list.
  item->QTreeWidgetItem::setText(0, qt(text));
  if (owner_.checkboxes_) item->setCheckState(0, Qt::Unchecked);
  item->smallIcon_ = smallIcon;
  item->showIcon();
  // The index counts only while the list is unsorted; otherwise the text decides the place.
  owner_.placeSorted(item, index);
  return *item;
}

ListItem& ListView::ListItemList::Item(int32_t index) const {
  if (index < 1 || index > Count()) throw std::invalid_argument("Index out of bounds");
  return *static_cast<ListItem*>(owner_.topLevelItem(index - 1));
}

ListItem& ListView::ListItemList::Item(const std::string& key) const {
  for (int i = 0; i < Count(); ++i) {
    auto* item = static_cast<ListItem*>(owner_.topLevelItem(i));
    if (controls::SameKey(item->Key(), key)) return *item;
  }
  throw std::invalid_argument("Element not found");
}

void ListView::ListItemList::Remove(int32_t index) {
  if (index < 1 || index > Count()) throw std::invalid_argument("Index out of bounds");
  // Taking the item out hands its ownership to the caller, so it has to be deleted here;
  // references and pointers to it end with this call.
  delete owner_.takeTopLevelItem(index - 1);
}

void ListView::ListItemList::Clear() { owner_.clear(); }

// Equal texts give false in both orders, as a strict ordering must. Negating the ascending result
// for descending order would break that and the stable order of equals.
bool ListView::lessForSort(const ListItem* a, const ListItem* b) const {
  const int compared = a->text(sortKey_).compare(b->text(sortKey_), Qt::CaseInsensitive);
  return sortOrder_ == lvwAscending ? compared < 0 : compared > 0;
}

void ListView::sortNow() {
  // The guard stops a second sort from starting while the items are out of the view, or from a
  // slot that answers the selection changes below.
  if (!sorted_ || sorting_) return;
  sorting_ = true;
  // Taking items out loses the current item and the selection, so both are noted first.
  ListItem* current = static_cast<ListItem*>(currentItem());
  ListItem* selected = SelectedItem();
  std::vector<ListItem*> items;
  while (topLevelItemCount() > 0) items.push_back(static_cast<ListItem*>(takeTopLevelItem(0)));
  std::stable_sort(items.begin(), items.end(), [this](const ListItem* a, const ListItem* b) { return lessForSort(a, b); });
  QList<QTreeWidgetItem*> ordered;
  for (ListItem* item : items) ordered.push_back(item);
  insertTopLevelItems(0, ordered);
  // The current item comes back without being selected, so a list with no selection stays that
  // way. The selected item is restored last and becomes current too.
  if (current != nullptr) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  if (selected != nullptr) setSelectedItem(selected);
  sorting_ = false;
}

// Relies on the items already being in order. Among apple, pear and Pear in ascending order,
// banana steps back past two items to index 1, while PEAR stays at the end, index 3.
void ListView::placeSorted(ListItem* item, int32_t index) {
  if (!sorted_) {
    insertTopLevelItem(index - 1, item);
    return;
  }
  // After the items it equals, so equal texts keep the order they came in.
  int at = topLevelItemCount();
  while (at > 0 && lessForSort(item, static_cast<ListItem*>(topLevelItem(at - 1)))) --at;
  insertTopLevelItem(at, item);
}

void ListView::setSortKey(int32_t key) {
  sortKey_ = key;
  sortNow();
}

void ListView::setSortOrder(int32_t order) {
  sortOrder_ = order;
  sortNow();
}

// Turning sorting off leaves the items in the order they have; the earlier order is not brought
// back.
void ListView::setSorted(bool sorted) {
  sorted_ = sorted;
  sortNow();
}

ListItem* ListView::SelectedItem() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? nullptr : static_cast<ListItem*>(selected.front());
}

void ListView::setSelectedItem(ListItem* item) {
  if (item == nullptr) {
    // The current item remains, so StartLabelEdit can still find one to edit.
    clearSelection();
    return;
  }
  setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

ListItem* ListView::FindItem(const std::string& text) const {
  const QString wanted = qt(text);
  for (int i = 0; i < topLevelItemCount(); ++i) {
    auto* item = static_cast<ListItem*>(topLevelItem(i));
    if (item->text(0).compare(wanted, Qt::CaseInsensitive) == 0) return item;
  }
  return nullptr;
}

ListItem* ListView::HitTest(float x, float y) const {
  const QPoint client(static_cast<int>(std::lround(x / platform::twipsPerPixelX())),
                      static_cast<int>(std::lround(y / platform::twipsPerPixelY())));
  // Qt looks items up from the viewport's corner, while the caller's point counts from the
  // control's, above the header. At 15 twips a pixel, y 300 is pixel 20; with the viewport
  // starting at 24 that gives -4, which is the header, so the answer is null.
  const QPoint inView = client - viewport()->geometry().topLeft();
  if (!viewport()->rect().contains(inView)) return nullptr;
  return static_cast<ListItem*>(itemAt(inView));
}

void ListView::StartLabelEdit() {
  QTreeWidgetItem* item = SelectedItem();
  if (item == nullptr) item = currentItem();
  // Edits regardless of the edit triggers, so it also works in manual mode.
  if (item != nullptr) editItem(item, 0);
}

void ListView::setLabelEdit(int32_t mode) {
  labelEdit_ = mode;
  setEditTriggers(mode == lvwAutomatic ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                       : QAbstractItemView::NoEditTriggers);
}

// Turning the boxes on unchecks every item, even when they were on already.
void ListView::setCheckboxes(bool on) {
  checkboxes_ = on;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = topLevelItem(i);
    if (on) {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, Qt::Unchecked);
    } else {
      item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
      // Qt draws a box as long as the item holds a check state, so clearing the flag alone would
      // leave it visible.
      item->setData(0, Qt::CheckStateRole, QVariant());
    }
  }
}

void ListView::Refresh() {
  viewport()->update();
  header_->viewport()->update();
}

void ListView::setSmallIcons(ImageList* list) {
  smallIcons_ = list;
  int32_t width = 0, height = 0;
  // Asking for the handle creates the list if it has none yet, which settles an unset size at 16 x
  // 16.
  if (list != nullptr && platform::imageListIconSize(list->hImageList(), width, height)) setIconSize(QSize(width, height));
  // Each item copies its picture again. Pictures added to the list afterwards do not reach
  // existing items until this or setSmallIcon is called.
  for (int i = 0; i < topLevelItemCount(); ++i) static_cast<ListItem*>(topLevelItem(i))->showIcon();
}

void ListView::setColumnHeaderIcons(ImageList* list) {
  headerIcons_ = list;
  header_->viewport()->update();
}

// Every handler runs even after one has cancelled. Each sees the flag and text the earlier ones
// left, so the last word on both lies with the last handler.
bool ListView::finishLabelEdit(std::string& newText) {
  bool cancel = false;
  const std::vector<AfterLabelEditHandler> handlers = afterLabelEdit_;
  for (const AfterLabelEditHandler& handler : handlers) handler(cancel, newText);
  return !cancel;
}

// Takes a column from 0 and works in pixels, as the message does, unlike ColumnHeader.
void ListView::autoSizeColumn(int32_t column, bool useHeader) {
  if (column < 0 || column >= columnCount()) return;
  int width = sizeHintForColumn(column);
  if (useHeader) width = std::max(width, header_->sectionSizeHint(column));
  setColumnWidth(column, std::max(width, 0));
}

// The result counts only when handled is set; otherwise the class procedure passes the message on
// to the default procedure.
int32_t ListView::handleMessage(uint32_t message, uint32_t wParam, int32_t lParam, bool& handled) {
  switch (message) {
    case LVM_GETHEADER: handled = true; return platform::windowHandle(header_);
    case LVM_SETCOLUMNWIDTH:
      // Set before the checks, so a width that cannot be applied is answered with 0 here and goes
      // no further.
      handled = true;
      if (lParam == LVSCW_AUTOSIZE || lParam == LVSCW_AUTOSIZE_USEHEADER) {
        autoSizeColumn(static_cast<int32_t>(wParam), lParam == LVSCW_AUTOSIZE_USEHEADER);
      } else if (lParam >= 0 && static_cast<int>(wParam) < columnCount()) {
        setColumnWidth(static_cast<int>(wParam), lParam);
      } else {
        return 0;
      }
      return 1;
    case platform::WM_KEYDOWN: {
      if (keyDown_.empty()) return 0;
      // Handlers change a copy. Any code other than 0 leaves the message as it came, so a key
      // cannot be swapped for another this way.
      int16_t keyCode = static_cast<int16_t>(wParam);
      const int32_t shift = controls::KeyShiftMask();
      const std::vector<KeyHandler> handlers = keyDown_;
      for (const KeyHandler& handler : handlers) handler(keyCode, shift);
      // A handler that clears the code takes the key.
      handled = keyCode == 0;
      return 0;
    }
    default: return 0;
  }
}

void ListView::raiseMouse(const std::vector<MouseHandler>& handlers, QMouseEvent* event) {
  // Events count from the viewport's corner; adding its origin gives client co-ordinates, which
  // HitTest turns back.
  const QPoint client = event->position().toPoint() + viewport()->geometry().topLeft();
  // On release the button has already left the set of held ones, so it is taken from the event
  // itself: letting go of left while right is held gives 1. Pressing right while left is held
  // gives 3, both buttons.
  const int32_t button = controls::ButtonMask(event->type() == QEvent::MouseButtonRelease ? Qt::MouseButtons(event->button())
                                                                                 : event->buttons());
  const int32_t shift = controls::ShiftMask(event->modifiers());
  const float x = static_cast<float>(client.x() * platform::twipsPerPixelX());
  const float y = static_cast<float>(client.y() * platform::twipsPerPixelY());
  const std::vector<MouseHandler> copy = handlers;
  for (const MouseHandler& handler : copy) handler(button, shift, x, y);
}

void ListView::mousePressEvent(QMouseEvent* event) {
  // The base runs first, so handlers find the selection already moved to the item pressed.
  QTreeWidget::mousePressEvent(event);
  raiseMouse(mouseDown_, event);
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  raiseMouse(mouseUp_, event);
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Handlers run after the tree has dealt with the double click, and from a copy of the list, as
  // for the other events.
  QTreeWidget::mouseDoubleClickEvent(event);
  const std::vector<Handler> copy = dblClick_;
  for (const Handler& handler : copy) handler();
}
