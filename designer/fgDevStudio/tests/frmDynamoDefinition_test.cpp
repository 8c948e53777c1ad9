// The dynamo definition and description editors driven as the user does: texts with CR LF and
// run-time tags through an unchanged and an edited OK, Cancel and the close box, the context
// menu's items per section, inserting at the pointer or over a selection, and Enter in a text.
#include "editors/dynamos/frmDynamoDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "dynamos_fixture.h"
#include "forms/controls/RichTextBox.h"
#include "forms/ctlSplitter.h"
#include "shell/modAppUtility.h"

namespace {

using Lines = std::vector<std::string>;

// The three texts mix CR LF line ends with run-time tags, and the footer ends without a line
// break. An editor that normalised line ends or added a last one would fail the byte comparisons.
const std::string kHeader = "<table>\r\n<tr><th>Name</th></tr>\r\n";
const std::string kBody = "<tr><td><%GetDataCol(1)%></td><td><%IfDataCol(1,\"=\",\"A\",\"x\")%></td></tr>\r\n";
const std::string kFooter = "</table>\r\n<%GetErrorMsg()%>";

// Each test queues what the user does in the dialog and then opens it through run, which passes
// the three section texts by reference, so an OK shows up in header_, body_ and footer_. Context
// menus go through the backend that choose installs, which notes the visible items in shown_ and
// may trigger one.
class DynamoDefinition : public dynamotest::DynamoEditorsTest {
 protected:
  // Runs the editor with the user's action; its result.
  int32_t run(std::function<void(frmDynamoDefinition&)> action) {
    // The action is queued before Display, which returns only when the dialog has ended. The cast
    // is to a reference, so a dialog of another type throws instead of passing unnoticed.
    user_->formActions.push_back([action](QDialog& form) { action(dynamic_cast<frmDynamoDefinition&>(form)); });
    return frmDynamoDefinition::Display(nullptr, header_, body_, footer_);
  }
  // The visible items of the next menu, and the insert item chosen by caption.
  void choose(const std::string& caption) {
    // The caption is captured by value because choose returns before the menu opens. The backend
    // stays installed for later menus until it is replaced.
    modPopupMenu::SetBackend([this, caption](QMenu& menu, const QPoint&) {
      shown_.clear();
      // A std::function gives the lambda a name to call itself by, which it needs to go down into
      // submenus.
      std::function<void(QMenu&)> walk = [&](QMenu& m) {
        for (QAction* action : m.actions()) {
          // Hidden items are left out, so a list taken in the header can be compared by size with
          // one taken in the body.
          if (!action->isVisible()) continue;
          shown_.push_back(action->isSeparator() ? "-" : action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
          if (action->menu() != nullptr) walk(*action->menu());
          if (!caption.empty() && action->text().toStdString() == caption) action->trigger();
        }
      };
      walk(menu);
    });
  }
  // A right click at a character's position in a section.
  void rightClickAt(RichTextBox& box, int32_t position) {
    // cursorRect answers in the viewport's coordinates, which is why both halves of the click are
    // sent to the viewport and not to the box itself.
    QTextCursor cursor(box.document());
    cursor.setPosition(position);
    const QPoint point = box.cursorRect(cursor).center();
    QTest::mousePress(box.viewport(), Qt::RightButton, {}, point);
    QTest::mouseRelease(box.viewport(), Qt::RightButton, {}, point);
  }

  std::string header_ = kHeader, body_ = kBody, footer_ = kFooter;
  Lines shown_;
};

TEST_F(DynamoDefinition, AnUnchangedOkGivesBackTheSameBytes) {
  // Button 0 is OK and makes Display return 1. Cancel, the close box and Escape return 2 in the
  // tests below.
  EXPECT_EQ(run([](frmDynamoDefinition& form) { form.cmdDone[0]->click(); }), 1);
  EXPECT_EQ(header_, kHeader);
  EXPECT_EQ(body_, kBody);
  EXPECT_EQ(footer_, kFooter);
}

TEST_F(DynamoDefinition, AnEditedOkGivesTheTextsWithCrLfAndCancelOrCloseGiveNothing) {
  EXPECT_EQ(run([](frmDynamoDefinition& form) {
              // The caret starts at the beginning of the text, so "x" and the line break land
              // before the first table row, giving "x", CR LF and then the old body.
              form.rtfSection[frmDynamoDefinition::kBody]->setFocus();
              QTest::keyClicks(form.rtfSection[frmDynamoDefinition::kBody], "x");
              QTest::keyClick(form.rtfSection[frmDynamoDefinition::kBody], Qt::Key_Return);
              EXPECT_TRUE(form.isVisible()) << "Enter is a line break, not the end of the dialog";
              form.cmdDone[0]->click();
            }),
            1);
  EXPECT_EQ(body_, "x\r\n" + kBody) << "the typed line break is CR LF like the others";
  EXPECT_EQ(header_, kHeader);
  // The OK above wrote into body_, so the original text is put back before the runs that must
  // change nothing.
  body_ = kBody;
  EXPECT_EQ(run([](frmDynamoDefinition& form) {
              form.rtfSection[0]->setText("changed");
              form.cmdDone[1]->click();
            }),
            2);
  EXPECT_EQ(header_, kHeader);
  EXPECT_EQ(run([](frmDynamoDefinition& form) {
              form.rtfSection[0]->setText("changed");
              form.close();
            }),
            2)
      << "the close box";
  EXPECT_EQ(run([](frmDynamoDefinition& form) {
              QTest::keyClick(&form, Qt::Key_Escape);
            }),
            2);
  EXPECT_EQ(header_, kHeader);
}

TEST_F(DynamoDefinition, TheMenuShowsTheDataRowItemsInTheBodyOnlyAndInsertsAtTheClick) {
  Lines inHeader, inBody;
  // Position 3 in "abcdef" lies between c and d, so the inserted tag must leave "abc" before it
  // and "def" after it.
  header_ = "abcdef";
  EXPECT_EQ(run([&](frmDynamoDefinition& form) {
              form.show();
              // The choice is installed before the right click, because the menu opens and is
              // answered during that click. For the same reason shown_ can be read right after it.
              choose("GetUserVar");
              rightClickAt(*form.rtfSection[frmDynamoDefinition::kHeader], 3);
              inHeader = shown_;
              EXPECT_EQ(form.ActiveSection(), frmDynamoDefinition::kHeader);
              EXPECT_TRUE(form.lblSectionTitle[0]->palette().color(QPalette::Window) !=
                          form.lblSectionTitle[1]->palette().color(QPalette::Window))
                  << "the active title is painted apart";
              // An empty caption chooses nothing, so the second menu is just recorded and the body
              // stays as it was.
              choose("");
              rightClickAt(*form.rtfSection[frmDynamoDefinition::kBody], 0);
              inBody = shown_;
              form.grab().save(QString::fromStdString(platform::test::artifactFolder()) + "/dynamo_definition.png");
              form.cmdDone[0]->click();
            }),
            1);
  EXPECT_EQ(header_, "abc<%GetUserVar(\"\")%>def") << "inserted where the right click was";
  EXPECT_EQ(inHeader.size() + 7, inBody.size()) << "the separator and the six data-row items";
  EXPECT_EQ(std::count(inBody.begin(), inBody.end(), "GetDataCol"), 1);
  EXPECT_EQ(std::count(inHeader.begin(), inHeader.end(), "GetDataCol"), 0);
  EXPECT_EQ(std::count(inHeader.begin(), inHeader.end(), "GetFinalAction"), 1);
}

TEST_F(DynamoDefinition, EditingItemsFollowTheSelectionTheClipboardAndUndo) {
  // Text on the clipboard is what makes Paste available in both menus below.
  QGuiApplication::clipboard()->setText("pasted");
  header_ = "one two";
  Lines nothingSelected, selected;
  EXPECT_EQ(run([&](frmDynamoDefinition& form) {
              form.show();
              RichTextBox& box = *form.rtfSection[0];
              choose("");
              rightClickAt(box, 1);
              // The first seven entries are the editing items with their separators. Copying them
              // out is needed because the next menu clears shown_.
              nothingSelected = Lines(shown_.begin(), shown_.begin() + 7);
              // In "one two" start 4 and length 3 select "two", and the click at position 5 falls
              // inside that selection. The chosen tag therefore takes the place of "two" and "one
              // " stays.
              box.setSelStart(4);
              box.setSelLength(3);
              choose("GetErrorMsg");
              rightClickAt(box, 5);
              selected = Lines(shown_.begin(), shown_.begin() + 7);
              form.cmdDone[0]->click();
            }),
            1);
  // Undo is off in both lists, since the first menu changed nothing and the second is recorded
  // before its item is triggered.
  EXPECT_EQ(nothingSelected, (Lines{"Undo (off)", "-", "Cu&t (off)", "&Copy (off)", "&Paste", "Delete (off)", "-"}));
  EXPECT_EQ(selected, (Lines{"Undo (off)", "-", "Cu&t", "&Copy", "&Paste", "Delete", "-"}))
      << "a right click inside the selection keeps it";
  EXPECT_EQ(header_, "one <%GetErrorMsg()%>") << "the insert replaced the selection";
}

TEST_F(DynamoDefinition, TheSplitterPositionsComeBackOnTheNextOpening) {
  float top = 0;
  run([&](frmDynamoDefinition& form) {
    form.show();
    // The position is read back after the move, so the later comparison uses what the splitter
    // accepted and not the sum asked for.
    form.splSmall->setTop(form.splSmall->Top() + 300);
    top = form.splSmall->Top();
    form.cmdDone[1]->click();
  });
  float again = 0;
  // The second run opens the dialog afresh, and the position it finds there must have outlived the
  // first dialog, even though that one ended with Cancel.
  run([&](frmDynamoDefinition& form) {
    again = form.splSmall->Top();
    form.cmdDone[1]->click();
  });
  // The tolerance of 30 allows for rounding and layout but is small against the 300 asked for, so
  // a splitter back at its starting place would normally be told apart.
  EXPECT_NEAR(again, top, 30);
}

TEST_F(DynamoDefinition, TheDescriptionEditorKeepsItsTextAndLineBreaks) {
  std::string description = "Orders of the day\r\nsecond line\r\n";
  user_->formActions.push_back([](QDialog& form) { dynamic_cast<frmDynamoDescription&>(form).cmdDone[0]->click(); });
  EXPECT_EQ(frmDynamoDescription::Display(nullptr, description), 1);
  EXPECT_EQ(description, "Orders of the day\r\nsecond line\r\n");
  user_->formActions.push_back([](QDialog& form) {
    auto& editor = dynamic_cast<frmDynamoDescription&>(form);
    editor.txtDescription->setFocus();
    // The Return key adds a line break to the text before the close box is used, so the unchanged
    // description below proves that a real edit was dropped.
    QTest::keyClick(editor.txtDescription, Qt::Key_Return);
    EXPECT_TRUE(editor.isVisible());
    editor.grab().save(QString::fromStdString(platform::test::artifactFolder()) + "/dynamo_description.png");
    editor.close();
  });
  EXPECT_EQ(frmDynamoDescription::Display(nullptr, description), 2);
  EXPECT_EQ(description, "Orders of the day\r\nsecond line\r\n");
}

TEST_F(DynamoDefinition, F1InASectionShowsHelpForItsSelectionOrTheWordAtTheCaret) {
  Lines shown;
  // The shower is shared beyond this test and holds a reference to the local list, so it has to be
  // taken out again at the end.
  modAppUtility::SetKeywordHelpShower([&](platform::WindowHandle, const std::string& keyword) { shown.push_back(keyword); });
  struct Case {
    int32_t section;
    std::string text;
    int32_t start, length;
    Lines shown;
  };
  // A caret without a selection finds the word around it: position 6 in "</table>" is inside
  // "table", and the punctuation is left off. A selection is used as it stands: 13 characters from
  // position 2 are "GetErrorMsg()", brackets included. In "<%" there is no word, so no help is
  // asked for.
  const Case cases[] = {
      {frmDynamoDefinition::kBody, "GetDataCol", 3, 0, {"GetDataCol"}},
      {frmDynamoDefinition::kFooter, "</table>", 6, 0, {"table"}},
      {frmDynamoDefinition::kHeader, "<%GetErrorMsg()%>", 2, 13, {"GetErrorMsg()"}},
      {frmDynamoDefinition::kHeader, "<%", 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    shown.clear();
    std::string typed;
    // All three sections get the same text, so the keyword depends on the selection or caret set
    // in the section under test.
    header_ = body_ = footer_ = c.text;
    run([&](frmDynamoDefinition& form) {
      RichTextBox& box = *form.rtfSection[c.section];
      box.setFocus();
      box.setSelStart(c.start);
      box.setSelLength(c.length);
      QTest::keyClick(&box, Qt::Key_F1);
      // The text is read while the dialog is open, because Cancel would hide a change that the key
      // had made.
      typed = box.Text();
      form.cmdDone[1]->click();
    });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(typed, c.text) << "the key changes nothing";
  }
  modAppUtility::SetKeywordHelpShower({});
}

}  // namespace
