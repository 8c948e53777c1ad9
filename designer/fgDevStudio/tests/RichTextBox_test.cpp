// The rich text box as a plain-text editor: CR LF kept, positions counted as the form run time
// counts them, the word at the caret and the edit messages the editors send.
#include "forms/controls/RichTextBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/qtapplication.h"
#include "shell/modUtility.h"

namespace {

// Drives a RichTextBox through its text and selection properties, its key and mouse events and the
// messages sent to its window handle, then compares what comes back. Positions are offsets into
// the text as Text() returns it, where a line end takes two, while the QTextDocument underneath
// counts one; the cases with several lines are there to catch the two counts being mixed. Tests
// that turn pixels into positions show the box first, since they need its layout. Each test makes
// its own box; what they share is the application's clipboard, which the edit messages use.
TEST(RichTextBox, TextWithCrLfReadsBackByteForByte) {
  RichTextBox box;
  // The no-break space is here because QTextDocument::toPlainText() turns it into a plain space,
  // so a box that relied on that call alone would fail. The last text is split before its "e"
  // because a hex escape takes in each hex digit that follows, and "e" is one.
  const std::string texts[] = {"",
                               "SELECT *\r\nFROM Orders\r\n",
                               "\r\n\r\nblank lines\r\n\r\n",
                               "one line",
                               "tab\tand no-break\xC2\xA0space",
                               "Gr\xC3\xBC\xC3\x9F" "e\r\n\xE2\x82\xAC 5"};
  for (const std::string& text : texts) {
    box.setText(text);
    EXPECT_EQ(box.Text(), text);
  }
  // Lone line ends come back as CR LF, the only line end the box knows.
  box.setText("a\nb\rc");
  EXPECT_EQ(box.Text(), "a\r\nb\r\nc");
}

TEST(RichTextBox, SelectionCountsCrLfAsTwo) {
  RichTextBox box;
  box.setText("ab\r\ncd\r\nef");
  struct Case {
    int32_t start;
    int32_t length;
    std::string selected;
  };
  // The offsets are a0 b1 CR2 LF3 c4 d5 CR6 LF7 e8 f9, so the text is 10 long. Start 2 with length
  // 4 therefore takes the line end and "cd", and start 9 with length 5 is cut to the one character
  // left.
  const Case cases[] = {
      {0, 2, "ab"},        {4, 2, "cd"},           {2, 4, "\r\ncd"}, {8, 2, "ef"},
      {0, 10, "ab\r\ncd\r\nef"}, {9, 5, "f"},
  };
  for (const Case& c : cases) {
    // The start goes first because the length counts on from it.
    box.setSelStart(c.start);
    box.setSelLength(c.length);
    EXPECT_EQ(box.SelText(), c.selected) << c.start << "+" << c.length;
    EXPECT_EQ(box.SelStart(), c.start);
    EXPECT_EQ(box.SelLength(), static_cast<int32_t>(c.selected.size()));
  }
  // A start between CR and LF stands after the line end.
  box.setSelStart(3);
  EXPECT_EQ(box.SelStart(), 4);
  // A start past the end is brought back to the text's length, 10 with both line ends counted as
  // two.
  box.setSelStart(100);
  EXPECT_EQ(box.SelStart(), 10);

  box.setSelStart(4);
  box.setSelLength(2);
  // Replacing "cd" at 4 puts in four units, X, CR, LF and Y, so the caret lands behind them at 4 +
  // 4 = 8 with nothing selected.
  box.setSelText("X\r\nY");
  EXPECT_EQ(box.Text(), "ab\r\nX\r\nY\r\nef");
  EXPECT_EQ(box.SelStart(), 8);
  EXPECT_EQ(box.SelLength(), 0);
}

TEST(RichTextBox, WordAtTheCaretIsMadeOfLettersAToZ) {
  RichTextBox box;
  box.setText("SELECT max(col_1) FROM\r\nt");
  struct Case {
    int32_t caret;
    std::string word;
  };
  // In this text "(" is at 10, "col" at 11 to 13, "_" at 14 and "1" at 15. A caret at 14 still
  // touches the end of "col", while one at 15 stands between "_" and "1" and touches no letter.
  // The line end takes 22 and 23, so "t" is at 24.
  const Case cases[] = {
      {0, "SELECT"}, {3, "SELECT"}, {6, "SELECT"},  // at its end counts
      {7, "max"},    {10, "max"},   {11, "col"},    {14, "col"}, {15, ""},  // "_" and digits end a word
      {18, "FROM"},  {22, "FROM"},  {24, "t"},
  };
  for (const Case& c : cases) {
    box.setSelStart(c.caret);
    EXPECT_EQ(box.WordAtCaret(), c.word) << c.caret;
  }
  box.setText("a + b");
  // The caret stands between a blank and "+", with no letter on either side.
  box.setSelStart(2);
  EXPECT_EQ(box.WordAtCaret(), "");
}

TEST(RichTextBox, CharacterFromPositionAndLineIndex) {
  RichTextBox box;
  box.resize(300, 120);
  box.setText("first\r\nsecond line\r\nthird");
  box.show();
  // The pixel positions below depend on the layout at the box's shown size, so the test stops here
  // if the window never appears.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  // The point of the second line's fourth character, in client pixels.
  QTextCursor cursor(box.document()->findBlockByNumber(1));
  // QTextCursor counts the line end as one: the second block starts at 6 and this is position 9,
  // the same place the box calls 10.
  cursor.setPosition(cursor.position() + 3);
  const QRect caret = box.cursorRect(cursor);
  // cursorRect() answers in viewport coordinates, so the viewport's offset within the box is
  // added. One pixel to the right puts the point inside the fourth character, nearer to its left
  // edge than to its right.
  const QPoint client = caret.center() + QPoint(1, 0) + box.viewport()->geometry().topLeft();
  // "first" CR LF, then "sec": index 10 counts the line end as two.
  EXPECT_EQ(box.CharFromPos(modUtility::MakePoint(client.x(), client.y())), 10);
  EXPECT_EQ(platform::sendMessage(box.hWnd(), EM_CHARFROMPOS, 0, platform::makeLParam(client.x(), client.y())), 10);

  // Line starts count both units of each line end: "first" gives 5 + 2 = 7, "second line" adds 11
  // + 2 for 20, and a line that does not exist gives -1.
  EXPECT_EQ(platform::sendMessage(box.hWnd(), EM_LINEINDEX, 0, 0), 0);
  EXPECT_EQ(platform::sendMessage(box.hWnd(), EM_LINEINDEX, 1, 0), 7);
  EXPECT_EQ(platform::sendMessage(box.hWnd(), EM_LINEINDEX, 2, 0), 20);
  EXPECT_EQ(platform::sendMessage(box.hWnd(), EM_LINEINDEX, 3, 0), -1);
}

TEST(RichTextBox, KeyDownMayTakeTheKeyAndMouseDownGivesTwipsForTheCaret) {
  RichTextBox box;
  box.resize(300, 120);
  box.setText("first\r\nsecond line");
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  std::vector<std::pair<int16_t, int32_t>> keys;
  box.addKeyDown([&](int16_t& KeyCode, int32_t Shift) {
    keys.emplace_back(KeyCode, Shift);
    // Writing 0 through the reference takes the key from the box. Without it Delete at position 0
    // would remove the "f" of "first"; X is left alone and so is typed.
    if (KeyCode == platform::VK_F1 || KeyCode == platform::VK_DELETE) KeyCode = 0;
  });
  box.setSelStart(0);
  QTest::keyClick(&box, Qt::Key_Delete);
  EXPECT_EQ(box.Text(), "first\r\nsecond line");
  QTest::keyClick(&box, Qt::Key_F1, Qt::ShiftModifier);
  QTest::keyClick(&box, Qt::Key_X);
  EXPECT_EQ(box.Text(), "xfirst\r\nsecond line");
  // The Shift key itself goes down too.
  std::erase_if(keys, [](const auto& key) { return key.first == static_cast<int16_t>(platform::VK_SHIFT); });
  ASSERT_EQ(keys.size(), 3u);
  // The second number is the state of the modifier keys: 0 with none held, 1 with Shift.
  EXPECT_EQ(keys[0], std::make_pair(static_cast<int16_t>(platform::VK_DELETE), 0));
  EXPECT_EQ(keys[1], std::make_pair(static_cast<int16_t>(platform::VK_F1), 1));
  // The event carries the key's code, which is the capital letter even though the text received a
  // small "x".
  EXPECT_EQ(keys[2].first, 'X');

  // The editors' right click: twips to pixels, then the character under the point.
  int32_t under = -1, button = 0;
  box.addMouseDown([&](int32_t Button, int32_t, float x, float y) {
    button = Button;
    under = box.CharFromPos(modUtility::MakePoint(static_cast<int32_t>(x) / platform::twipsPerPixelX(),
                                                  static_cast<int32_t>(y) / platform::twipsPerPixelY()));
  });
  QTextCursor cursor(box.document()->findBlockByNumber(1));
  cursor.setPosition(cursor.position() + 2);
  const QPoint at = box.cursorRect(cursor).center() + QPoint(1, 0);
  // A scroll area receives its mouse events through its viewport, so the click goes there and the
  // point stays in the coordinates cursorRect() gave.
  QTest::mouseClick(box.viewport(), Qt::RightButton, Qt::NoModifier, at);
  EXPECT_EQ(button, 2);
  EXPECT_EQ(under, 10);  // "xfirst" CR LF "se"
}

TEST(RichTextBox, EditMessagesUndoCutCopyPasteAndClear) {
  RichTextBox box;
  box.setText("alpha beta");
  // Setting the text from code leaves nothing to undo; only the cut below makes an undo step.
  EXPECT_EQ(platform::sendMessage(box.hWnd(), EM_CANUNDO, 0, 0), 0);
  box.setSelStart(0);
  box.setSelLength(6);
  platform::sendMessage(box.hWnd(), WM_CUT, 0, 0);
  EXPECT_EQ(box.Text(), "beta");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "alpha ");
  EXPECT_EQ(platform::sendMessage(box.hWnd(), EM_CANUNDO, 0, 0), 1);
  // The clipboard holds the text just cut, which can be pasted as format 1 but not as format 2.
  EXPECT_EQ(platform::sendMessage(box.hWnd(), EM_CANPASTE, 1, 0), 1);
  EXPECT_EQ(platform::sendMessage(box.hWnd(), EM_CANPASTE, 2, 0), 0);
  box.setSelStart(4);
  platform::sendMessage(box.hWnd(), WM_PASTE, 0, 0);
  EXPECT_EQ(box.Text(), "betaalpha ");
  // One undo takes back the whole paste, not a single character of it.
  platform::sendMessage(box.hWnd(), WM_UNDO, 0, 0);
  EXPECT_EQ(box.Text(), "beta");
  box.setSelStart(0);
  box.setSelLength(2);
  platform::sendMessage(box.hWnd(), WM_CLEAR, 0, 0);
  EXPECT_EQ(box.Text(), "ta");
  QApplication::clipboard()->clear();
  // The same question gave 1 above; with the clipboard emptied there is nothing left to paste.
  EXPECT_EQ(platform::sendMessage(box.hWnd(), EM_CANPASTE, 1, 0), 0);
}

TEST(RichTextBox, SelectionColourAndBoldMarkAnError) {
  RichTextBox box;
  box.setText("line one\r\nline two");
  int changes = 0;
  box.addChange([&] { ++changes; });
  // "line one" and its line end take 10, so the eight characters marked are exactly "line two".
  box.setSelStart(10);
  box.setSelLength(8);
  box.setSelColor(255);
  box.setSelBold(true);
  EXPECT_EQ(box.SelColor(), 255);
  EXPECT_TRUE(box.SelBold());
  box.setSelStart(0);
  box.setSelLength(4);
  // The properties read the formatting of the current selection, so moving to the first line must
  // show neither mark.
  EXPECT_FALSE(box.SelBold());
  EXPECT_NE(box.SelColor(), 255);
  // Marking changes no text.
  EXPECT_EQ(box.Text(), "line one\r\nline two");
  box.setText("new");
  EXPECT_GE(changes, 1);
}

}  // namespace
