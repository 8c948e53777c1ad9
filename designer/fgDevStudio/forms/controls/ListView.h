#pragma once
// The list view of the forms in report view: items with sub-items, column headers with a sort
// mark, sorting by a column as the control sorts (the column's texts, letter case ignored, so
// "10" comes before "9"; items with equal texts keep their order), the control's find by item
// text, hit testing, in-place editing of an item's text, small icons and column-header icons
// from image lists. Positions count from 1. Co-ordinates of events and of HitTest are twips of
// the control's client area.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QTreeWidget>

#include "platform/window.h"

class ImageList;
class ListView;
class ListViewHeader;

enum ListSortOrderConstants : int32_t {
  lvwAscending = 0,
  lvwDescending = 1,
};

enum ListLabelEditConstants : int32_t {
  lvwAutomatic = 0,
  lvwManual = 1,
};

// List-view messages the designer sends.
constexpr uint32_t LVM_SETCOLUMNWIDTH = 0x101E;  // wParam column from 0, lParam width or below
constexpr uint32_t LVM_GETHEADER = 0x101F;       // the header's window
constexpr int32_t LVSCW_AUTOSIZE = -1;
constexpr int32_t LVSCW_AUTOSIZE_USEHEADER = -2;

class ColumnHeader {
 public:
  int32_t Index() const { return index_; }
  std::string Text() const;
  void setText(const std::string& text);
  // Twips.
  int32_t Width() const;
  void setWidth(int32_t twips);
  // Position in the list's ColumnHeaderIcons, from 1, drawn at the right of the text; 0 none.
  int32_t Icon() const { return icon_; }
  void setIcon(int32_t icon);

 private:
  friend class ListView;
  ColumnHeader(ListView& owner, int32_t index) : owner_(owner), index_(index) {}
  ListView& owner_;
  int32_t index_;
  int32_t icon_ = 0;
};

class ListItem;

// A sub-item's text and tool tip (sub-items count from 1; the item's own text is column 1).
class ListSubItem {
 public:
  std::string Text() const;
  void setText(const std::string& text);
  std::string ToolTipText() const;
  void setToolTipText(const std::string& text);

 private:
  friend class ListItem;
  ListSubItem(ListItem& item, int32_t index) : item_(item), index_(index) {}
  ListItem& item_;
  int32_t index_;
};

class ListItem : public QTreeWidgetItem {
 public:
  int32_t Index() const;
  const std::string& Key() const { return key_; }
  std::string Text() const;
  void setText(const std::string& text);
  // Sub-item texts; one beyond the columns reads empty.
  std::string SubItems(int32_t index) const;
  void setSubItems(int32_t index, const std::string& text);
  ListSubItem ListSubItems(int32_t index) { return ListSubItem(*this, index); }
  std::any& Tag() { return tag_; }
  // Position in the list's SmallIcons, from 1; 0 none.
  int32_t SmallIcon() const { return smallIcon_; }
  void setSmallIcon(int32_t icon);
  bool Checked() const;
  void setChecked(bool checked);
  bool Selected() const { return isSelected(); }
  void setSelected(bool selected);
  void EnsureVisible();

 private:
  friend class ListView;
  friend class ListSubItem;
  ListItem(ListView& owner, std::string key) : owner_(owner), key_(std::move(key)) {}
  void showIcon();
  ListView& owner_;
  std::string key_;
  std::any tag_;
  int32_t smallIcon_ = 0;
};

class ListView : public QTreeWidget {
 public:
  using ColumnClickHandler = std::function<void(ColumnHeader& header)>;
  using AfterLabelEditHandler = std::function<void(bool& Cancel, std::string& NewString)>;
  // Button mask (1 left, 2 right, 4 middle), shift mask (1 Shift, 2 Ctrl, 4 Alt), twips.
  using MouseHandler = std::function<void(int32_t Button, int32_t Shift, float x, float y)>;
  using Handler = std::function<void()>;
  // Setting KeyCode to 0 takes the key from the control.
  using KeyHandler = std::function<void(int16_t& KeyCode, int32_t Shift)>;

  explicit ListView(QWidget* parent = nullptr);
  ~ListView() override;

  platform::WindowHandle hWnd();

  // Column headers from 1. A missing position throws std::invalid_argument.
  class ColumnHeaderList {
   public:
    int32_t Count() const { return static_cast<int32_t>(owner_.columns_.size()); }
    // Width in twips; a negative width takes the control's default.
    ColumnHeader& Add(const std::string& text, int32_t widthTwips = -1);
    ColumnHeader& Item(int32_t index) const;
    ColumnHeader& operator()(int32_t index) const { return Item(index); }

   private:
    friend class ListView;
    explicit ColumnHeaderList(ListView& owner) : owner_(owner) {}
    ListView& owner_;
  };
  ColumnHeaderList& ColumnHeaders() { return columnList_; }

  // Items from 1; keys compare without regard to letter case. A missing position or key throws
  // std::invalid_argument, as does a key already taken.
  class ListItemList {
   public:
    int32_t Count() const { return owner_.topLevelItemCount(); }
    // Added at the end, or at its place while the list is sorted.
    ListItem& Add(const std::string& key, const std::string& text, int32_t smallIcon = 0);
    ListItem& Add(const std::string& text) { return Add(std::string(), text); }
    // Before the item at index (Count + 1 appends), unless the list is sorted.
    ListItem& Add(int32_t index, const std::string& key, const std::string& text, int32_t smallIcon = 0);
    ListItem& Item(int32_t index) const;
    ListItem& Item(const std::string& key) const;
    ListItem& operator()(int32_t index) const { return Item(index); }
    ListItem& operator()(const std::string& key) const { return Item(key); }
    void Remove(int32_t index);
    void Clear();

   private:
    friend class ListView;
    explicit ListItemList(ListView& owner) : owner_(owner) {}
    ListView& owner_;
  };
  ListItemList& ListItems() { return itemList_; }

  // Sorting: the key is a column from 0 (0 the item texts). While Sorted is on, setting the key
  // or the order, adding an item and changing a text sort again.
  int32_t SortKey() const { return sortKey_; }
  void setSortKey(int32_t key);
  int32_t SortOrder() const { return sortOrder_; }
  void setSortOrder(int32_t order);
  bool Sorted() const { return sorted_; }
  void setSorted(bool sorted);

  // Null when no item is selected; setting null clears the selection.
  ListItem* SelectedItem() const;
  void setSelectedItem(ListItem* item);
  // The first item whose text equals the text, letter case ignored; null when none.
  ListItem* FindItem(const std::string& text) const;
  // The item at the point (twips of the client area), null over empty space or the header.
  ListItem* HitTest(float x, float y) const;
  void StartLabelEdit();
  int32_t LabelEdit() const { return labelEdit_; }
  void setLabelEdit(int32_t mode);
  bool Checkboxes() const { return checkboxes_; }
  void setCheckboxes(bool on);
  void Refresh();

  // Not owned.
  ImageList* SmallIcons() const { return smallIcons_; }
  void setSmallIcons(ImageList* list);
  ImageList* ColumnHeaderIcons() const { return headerIcons_; }
  void setColumnHeaderIcons(ImageList* list);

  // The window behind the column headers.
  QHeaderView* headerWindow() const;

  void addColumnClick(ColumnClickHandler handler) { columnClick_.push_back(std::move(handler)); }
  void addAfterLabelEdit(AfterLabelEditHandler handler) { afterLabelEdit_.push_back(std::move(handler)); }
  void addMouseDown(MouseHandler handler) { mouseDown_.push_back(std::move(handler)); }
  void addMouseUp(MouseHandler handler) { mouseUp_.push_back(std::move(handler)); }
  void addDblClick(Handler handler) { dblClick_.push_back(std::move(handler)); }
  void addKeyDown(KeyHandler handler) { keyDown_.push_back(std::move(handler)); }

  // The window procedure's answers to the list-view messages, for the class procedure.
  int32_t handleMessage(uint32_t message, uint32_t wParam, int32_t lParam, bool& handled);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  friend class ListItem;
  friend class ListSubItem;
  friend class ColumnHeader;
  friend class ListViewHeader;
  friend class LabelEditDelegate;
  bool lessForSort(const ListItem* a, const ListItem* b) const;
  void sortNow();
  void placeSorted(ListItem* item, int32_t index);
  void raiseMouse(const std::vector<MouseHandler>& handlers, QMouseEvent* event);
  bool finishLabelEdit(std::string& newText);
  void autoSizeColumn(int32_t column, bool useHeader);

  ListViewHeader* header_;
  std::vector<std::unique_ptr<ColumnHeader>> columns_;
  ColumnHeaderList columnList_{*this};
  ListItemList itemList_{*this};
  int32_t sortKey_ = 0;
  int32_t sortOrder_ = lvwAscending;
  bool sorted_ = false;
  bool sorting_ = false;
  int32_t labelEdit_ = lvwAutomatic;
  bool checkboxes_ = false;
  ImageList* smallIcons_ = nullptr;
  ImageList* headerIcons_ = nullptr;
  std::vector<ColumnClickHandler> columnClick_;
  std::vector<AfterLabelEditHandler> afterLabelEdit_;
  std::vector<MouseHandler> mouseDown_;
  std::vector<MouseHandler> mouseUp_;
  std::vector<Handler> dblClick_;
  std::vector<KeyHandler> keyDown_;
};
