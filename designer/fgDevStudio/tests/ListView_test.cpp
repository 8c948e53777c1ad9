// The list view: sorting as the control sorts, sorting from a header click, the find, hit test,
// in-place editing, and the modUtility helpers that work on list views.
#include "forms/controls/ListView.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "forms/controls/ImageList.h"
#include "platform/qtapplication.h"
#include "platform/windowstyle.h"
#include "shell/modUtility.h"

namespace {

using platform::test::processEvents;

// Each test gets a fresh list with two columns. The first is the item's Text and sort key 0; the
// second is SubItems(1) and sort key 1. The fixed height of 160 pixels matters to the tests that
// scroll or probe below the last row.
class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_ = std::make_unique<ListView>();
    list_->resize(360, 160);
    list_->ColumnHeaders().Add("Name");
    list_->ColumnHeaders().Add("Data Source");
  }

  // Items given as name and data source.
  void fill(const std::vector<std::pair<std::string, std::string>>& rows) {
    // The source is set after the item has been added, so in a list already sorted by source the
    // item enters with an empty text and has to move once its source arrives.
    for (const auto& [name, source] : rows) list_->ListItems().Add(name).setSubItems(1, source);
  }

  // The texts in the order the list now holds them; positions count from 1.
  std::vector<std::string> names() const {
    std::vector<std::string> texts;
    for (int32_t i = 1; i <= list_->ListItems().Count(); ++i) texts.push_back(list_->ListItems().Item(i).Text());
    return texts;
  }

  std::unique_ptr<ListView> list_;
};

// Descending is not ascending read backwards, because equal texts keep the order they were added
// in. By source, the items "" and "Beta" hold "B" and "b", which are equal without letter case, so
// "" comes before "Beta" in both directions.
TEST_F(ListViewTest, SortsByTheKeyColumnsTextsLetterCaseIgnoredAndStable) {
  struct Case {
    int32_t key;
    int32_t order;
    std::vector<std::string> expected;
  };
  // Texts compare as texts ("10" before "9"); "beta" and "Beta" keep the order they came in.
  const Case cases[] = {
      {0, lvwAscending, {"", "10", "9", "alpha", "beta", "Beta"}},
      {0, lvwDescending, {"beta", "Beta", "alpha", "9", "10", ""}},
      {1, lvwAscending, {"9", "", "Beta", "10", "beta", "alpha"}},
      {1, lvwDescending, {"beta", "alpha", "10", "", "Beta", "9"}},
  };
  for (const Case& c : cases) {
    list_->ListItems().Clear();
    // Sorting goes off before the refill so that the items enter in the order written, which
    // decides the ties. Key and order are then set before sorting is turned on again.
    list_->setSorted(false);
    fill({{"beta", "y"}, {"10", "x"}, {"", "B"}, {"alpha", "Y"}, {"Beta", "b"}, {"9", " "}});
    list_->setSortKey(c.key);
    list_->setSortOrder(c.order);
    list_->setSorted(true);
    EXPECT_EQ(names(), c.expected) << "key " << c.key << " order " << c.order;
  }
}

TEST_F(ListViewTest, ItemsAddedOrChangedWhileSortedTakeTheirPlace) {
  list_->setSortKey(1);
  list_->setSorted(true);
  fill({{"one", "c"}, {"two", "a"}, {"three", "b"}});
  EXPECT_EQ(names(), (std::vector<std::string>{"two", "three", "one"}));
  // The reference stays with the item while it moves: it is third here and first after its source
  // changes to "0", which sorts before "a" and "b".
  ListItem& one = list_->ListItems().Item(3);
  list_->setSelectedItem(&one);
  one.setSubItems(1, "0");
  EXPECT_EQ(names(), (std::vector<std::string>{"one", "two", "three"}));
  // The selection follows the item, not its old position.
  ASSERT_NE(list_->SelectedItem(), nullptr);
  EXPECT_EQ(list_->SelectedItem()->Text(), "one");
  EXPECT_EQ(one.Index(), 1);
  // Unsorted, a new item goes to the end or before the position given.
  list_->setSorted(false);
  list_->ListItems().Add("alpha");
  EXPECT_EQ(names().back(), "alpha");
  // From one, two, three, alpha, adding at 1 gives first, one, two, three, alpha. Adding at 3 then
  // puts "third" before "two".
  list_->ListItems().Add(1, "", "first");
  list_->ListItems().Add(3, "", "third");
  EXPECT_EQ(names(), (std::vector<std::string>{"first", "one", "third", "two", "three", "alpha"}));
  // The list holds six items, so position 8 would leave a gap and is refused.
  EXPECT_THROW(list_->ListItems().Add(8, "", "beyond"), std::invalid_argument);
  // Sorted, the position given does not count.
  list_->setSortKey(0);
  list_->setSorted(true);
  // Position 1 is asked for, but by name "zulu" sorts last.
  list_->ListItems().Add(1, "", "zulu");
  EXPECT_EQ(names().back(), "zulu");
}

TEST_F(ListViewTest, AHeaderClickSortsAsTheFormsHandlerSays) {
  fill({{"b", "2"}, {"c", "1"}, {"a", "3"}});
  list_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list_.get()));
  // The forms' rule: the current column again reverses, another column sorts ascending.
  int32_t clicks = 0;
  list_->addColumnClick([&](ColumnHeader& header) {
    ++clicks;
    // Column headers count from 1 and sort keys from 0.
    const int32_t key = header.Index() - 1;
    if (list_->Sorted() && list_->SortKey() == key) {
      list_->setSortOrder(list_->SortOrder() == lvwAscending ? lvwDescending : lvwAscending);
    } else {
      list_->setSortKey(key);
      list_->setSortOrder(lvwAscending);
    }
    list_->setSorted(true);
  });
  QHeaderView* header = list_->headerWindow();
  auto clickColumn = [&](int column) {
    // Aims at the middle of the section, away from its edges, where a press would start resizing
    // the column instead of clicking it. The column counts from 0 here, as the header's sections
    // do.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    processEvents();
  };
  // Sorting is off at first, so this click takes the ascending branch with key 1: sources 1, 2, 3
  // give c, b, a. The second click finds the same key and reverses the order.
  clickColumn(1);
  EXPECT_EQ(names(), (std::vector<std::string>{"c", "b", "a"}));
  clickColumn(1);
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list_->SortOrder(), lvwDescending);
  clickColumn(0);
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
  // The names read a, b, c both before and after this click, so the key is what shows that the
  // sort moved to the first column.
  EXPECT_EQ(list_->SortKey(), 0);
  EXPECT_EQ(clicks, 3);

  // Without the button style the header no longer answers.
  modUtility::ToggleHeaderButtons(*list_);
  // The first toggle clears the style bit and the second sets it again. The click count stays at 3
  // in between and reaches 4 afterwards.
  EXPECT_EQ(platform::windowStyle(platform::windowHandle(header)) & platform::HDS_BUTTONS, 0u);
  clickColumn(1);
  EXPECT_EQ(clicks, 3);
  modUtility::ToggleHeaderButtons(*list_);
  clickColumn(1);
  EXPECT_EQ(clicks, 4);
}

TEST_F(ListViewTest, SelectListItemFindsTheWholeTextAndScrollsToIt) {
  // Forty rows cannot fit in 160 pixels, so row 37 starts out of view and has to be scrolled to.
  for (int i = 1; i <= 40; ++i) list_->ListItems().Add("Dynamo" + std::to_string(i));
  list_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list_.get()));
  // The whole text must match but letter case does not count: "dynamo37" finds "Dynamo37".
  EXPECT_TRUE(modUtility::SelectListItem(*list_, "dynamo37"));
  ASSERT_NE(list_->SelectedItem(), nullptr);
  EXPECT_EQ(list_->SelectedItem()->Text(), "Dynamo37");
  processEvents();
  // Both rectangles are in viewport coordinates, so they can be compared directly.
  EXPECT_TRUE(list_->viewport()->rect().intersects(list_->visualItemRect(list_->SelectedItem())));
  // A prefix is no match; the selection stays.
  EXPECT_FALSE(modUtility::SelectListItem(*list_, "Dynamo"));
  EXPECT_EQ(list_->SelectedItem()->Text(), "Dynamo37");
  list_->setSelectedItem(nullptr);
  EXPECT_EQ(list_->SelectedItem(), nullptr);
}

TEST_F(ListViewTest, HitTestTakesTwipsOfTheClientAreaHeaderIncluded) {
  fill({{"first", ""}, {"second", ""}});
  list_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list_.get()));
  const int tx = platform::twipsPerPixelX(), ty = platform::twipsPerPixelY();
  const QRect second = list_->visualItemRect(&list_->ListItems().Item(2));
  // Item rectangles are relative to the viewport, which begins below the header. Adding the
  // viewport's corner gives the point within the whole list, which is what HitTest expects once
  // scaled to twips.
  const QPoint inClient = second.center() + list_->viewport()->geometry().topLeft();
  ListItem* hit = list_->HitTest(static_cast<float>(inClient.x() * tx), static_cast<float>(inClient.y() * ty));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->Text(), "second");
  // Over the header and below the last item: nothing.
  EXPECT_EQ(list_->HitTest(static_cast<float>(10 * tx), static_cast<float>(2 * ty)), nullptr);
  // Two rows end well above pixel 150 of the 160, so this point lies over empty space.
  EXPECT_EQ(list_->HitTest(static_cast<float>(10 * tx), static_cast<float>(150 * ty)), nullptr);
}

TEST_F(ListViewTest, MouseEventsGiveButtonShiftAndTwipsThatHitTestResolves) {
  fill({{"first", ""}, {"second", ""}});
  list_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list_.get()));
  struct Seen {
    int32_t button;
    int32_t shift;
    ListItem* item;
  };
  std::vector<Seen> downs, ups;
  list_->addMouseDown([&](int32_t Button, int32_t Shift, float x, float y) {
    // The event's coordinates go to HitTest unchanged, which holds only while both use twips from
    // the same corner.
    downs.push_back({Button, Shift, list_->HitTest(x, y)});
  });
  list_->addMouseUp([&](int32_t Button, int32_t Shift, float x, float y) {
    ups.push_back({Button, Shift, list_->HitTest(x, y)});
  });
  int doubles = 0;
  list_->addDblClick([&] { ++doubles; });
  ListItem* second = &list_->ListItems().Item(2);
  const QPoint at = list_->visualItemRect(second).center();
  // The right button arrives as 2, and Ctrl arrives as 2 in the shift value.
  QTest::mouseClick(list_->viewport(), Qt::RightButton, Qt::ControlModifier, at);
  QTest::mouseDClick(list_->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  // The double click adds presses and releases of its own, so only a minimum is required and only
  // the first entries, from the right click, are examined.
  ASSERT_GE(downs.size(), 1u);
  ASSERT_GE(ups.size(), 1u);
  EXPECT_EQ(downs[0].button, 2);
  EXPECT_EQ(downs[0].shift, 2);
  EXPECT_EQ(downs[0].item, second);
  EXPECT_EQ(ups[0].button, 2);
  EXPECT_EQ(ups[0].item, second);
  EXPECT_EQ(doubles, 1);

  // Del taken by the form; another key goes on to the list.
  std::vector<int16_t> keys;
  list_->addKeyDown([&](int16_t& KeyCode, int32_t) {
    keys.push_back(KeyCode);
    // Setting the code to 0 keeps the key from the list. Up is left as it is, so the list handles
    // it and the current item moves from the second to the first.
    if (KeyCode == platform::VK_DELETE) KeyCode = 0;
  });
  list_->setSelectedItem(second);
  QTest::keyClick(list_.get(), Qt::Key_Delete);
  QTest::keyClick(list_.get(), Qt::Key_Up);
  EXPECT_EQ(keys, (std::vector<int16_t>{static_cast<int16_t>(platform::VK_DELETE), static_cast<int16_t>(platform::VK_UP)}));
  EXPECT_EQ(list_->currentItem(), &list_->ListItems().Item(1));
}

TEST_F(ListViewTest, AfterLabelEditMayRefuseOrChangeTheNewText) {
  ListItem& item = list_->ListItems().Add("NewDynamo1");
  list_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list_.get()));
  std::string answer;
  bool refuse = false;
  // Runs when the edit is committed, with the typed text in NewString. Setting Cancel keeps the
  // item's old text.
  list_->addAfterLabelEdit([&](bool& Cancel, std::string& NewString) {
    answer = NewString;
    Cancel = refuse;
  });
  auto edit = [&](const char* typed) {
    // The edit is started without naming an item, so the one to edit has to be selected first.
    list_->setSelectedItem(&item);
    list_->StartLabelEdit();
    processEvents();
    // The editor is a child of the viewport and is looked up for each edit, after events have run.
    auto* editor = list_->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Selecting everything makes the typed text replace the old label instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    processEvents();
  };
  refuse = true;
  edit("Taken");
  EXPECT_EQ(answer, "Taken");
  EXPECT_EQ(item.Text(), "NewDynamo1");
  refuse = false;
  edit("Orders");
  EXPECT_EQ(item.Text(), "Orders");
}

TEST_F(ListViewTest, ColumnHeaderIconsAndWidthsAndTheHeaderMessage) {
  ImageList marks;
  QPixmap descending(16, 16), ascending(16, 16);
  descending.fill(Qt::red);
  ascending.fill(Qt::blue);
  // Icons are numbered from 1 in the order added: 1 is the red one, 2 the blue one.
  marks.ListImages().Add(descending);
  marks.ListImages().Add(ascending);
  list_->setColumnHeaderIcons(&marks);
  list_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list_.get()));
  QHeaderView* header = list_->headerWindow();
  // Whether a section shows a pixel of the colour, right of its text.
  auto shows = [&](int column, QColor colour) {
    const QImage drawn = header->viewport()->grab().toImage();
    // Starts at the middle of the section so that the text on the left is not searched.
    const int from = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    for (int x = from; x < header->sectionViewportPosition(column) + header->sectionSize(column); ++x)
      if (drawn.pixelColor(x, header->height() / 2) == colour) return true;
    return false;
  };
  // The column counts from 1 here, while shows counts sections from 0, so column 2 is section 1
  // below.
  modUtility::SetColumnHeaderIcon(list_->hWnd(), 2, 2);
  EXPECT_EQ(list_->ColumnHeaders().Item(2).Icon(), 2);
  EXPECT_EQ(list_->ColumnHeaders().Item(1).Icon(), 0);
  EXPECT_TRUE(shows(1, Qt::blue));
  EXPECT_FALSE(shows(0, Qt::blue));
  // Icon 0 stands for none and removes the mark.
  modUtility::SetColumnHeaderIcon(list_->hWnd(), 2, 0);
  EXPECT_EQ(list_->ColumnHeaders().Item(2).Icon(), 0);
  EXPECT_FALSE(shows(1, Qt::blue));
  // A column the list lacks, and a window that is no list view, change nothing.
  modUtility::SetColumnHeaderIcon(list_->hWnd(), 3, 1);
  QWidget plain;
  modUtility::SetColumnHeaderIcon(platform::windowHandle(&plain), 1, 1);

  const int tx = platform::twipsPerPixelX();
  list_->ColumnHeaders().Item(1).setWidth(100 * tx);
  EXPECT_EQ(list_->ColumnHeaders().Item(1).Width(), 100 * tx);
  EXPECT_EQ(platform::sendMessage(list_->hWnd(), LVM_GETHEADER, 0, 0), platform::windowHandle(list_->headerWindow()));
  // The message counts columns from 0 and takes pixels, while Width answers in twips. Column 0 set
  // to 40 therefore reads back as 40 times the twips per pixel from Item(1).
  EXPECT_EQ(platform::sendMessage(list_->hWnd(), LVM_SETCOLUMNWIDTH, 0, 40), 1);
  EXPECT_EQ(list_->ColumnHeaders().Item(1).Width(), 40 * tx);
  EXPECT_THROW(list_->ColumnHeaders().Item(3), std::invalid_argument);
  // The list is empty, so even position 1 throws.
  EXPECT_THROW(list_->ListItems().Item(1), std::invalid_argument);
}

TEST_F(ListViewTest, KeysTagsIconsAndCheckBoxes) {
  ImageList icons;
  QPixmap error(16, 16);
  error.fill(Qt::red);
  icons.ListImages().Add("error", error);
  list_->setSmallIcons(&icons);
  list_->setCheckboxes(true);
  // The last argument is the icon's position in the small icons, counted from 1.
  ListItem& item = list_->ListItems().Add("k1", "first", 1);
  item.Tag() = 42;
  // Keys are looked up without regard to letter case. A key already in use is refused with an
  // exception.
  EXPECT_EQ(&list_->ListItems().Item("K1"), &item);
  EXPECT_THROW(list_->ListItems().Add("k1", "again"), std::invalid_argument);
  // The tag must be read back with the exact type stored, or any_cast throws.
  EXPECT_EQ(std::any_cast<int>(item.Tag()), 42);
  EXPECT_FALSE(item.icon(0).isNull());
  EXPECT_FALSE(item.Checked());
  item.setChecked(true);
  EXPECT_TRUE(item.Checked());
  item.ListSubItems(1).setText("DSN");
  item.ListSubItems(1).setToolTipText("the source");
  EXPECT_EQ(item.SubItems(1), "DSN");
  EXPECT_EQ(item.ListSubItems(1).ToolTipText(), "the source");
  // With two columns the only sub-item is 1.
  EXPECT_THROW(item.setSubItems(2, "beyond the columns"), std::invalid_argument);
  list_->ListItems().Remove(1);
  EXPECT_EQ(list_->ListItems().Count(), 0);
}

}  // namespace
