// The script editor: the failing text it marks, then the dialog offscreen over the real servers
// with a scripted user: the mark drawn over an untouched document, the line ends kept, the
// result, the menus and what they insert.
#include "editors/scripts/frmScriptEditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "designer_fixture.h"
#include "editors/scripts/clsScriptError.h"
#include "editors/scripts/frmInsertDate.h"
#include "editors_application_fixture.h"
#include "forms/controls/RichTextBox.h"
#include "forms/controls/StatusBar.h"
#include "modelservers_fixture.h"
#include "subclasser_fixture.h"
#include "platform/module.h"
#include "platform/qtapplication.h"

namespace {

using Range = frmScriptEditorState::Range;

// The line is 1-based and the text of the default code 262 reads "Unknown report command." in the
// status bar, so a test passes a code only when it needs another message.
clsScriptError errorAt(int16_t line, const std::string& context, int16_t code = 262) {
  clsScriptError error;
  error.ScriptBlock(1);
  error.ScriptLine(line);
  error.ErrorCode(code);
  error.Context(context);
  return error;
}

// ---- without a display

TEST(frmScriptEditorState, TheMarkedTextOfAnError) {
  // The range is half open and counted in the script's own characters, with CR and LF as one each.
  // A default Range{} stands for nothing to mark.
  struct Case {
    const char* name;
    std::string script;
    int16_t line;
    std::string context;
    Range range;
  };
  // The second line starts at 3, after "A" and its CR LF, and its ten characters end at 13. With
  // the break the range is {3, 15}; "Text" sits three characters into the line, which gives {6,
  // 10}.
  const std::string three = "A\r\nSetText(x)\r\nC\r\n";
  const Case cases[] = {
      {"empty context: the whole line with its break", three, 2, "", {3, 15}},
      {"the context on the line", three, 2, "Text", {6, 10}},
      {"the context in other letter case", three, 2, "settext", {3, 10}},
      {"the first line", three, 1, "A", {0, 1}},
      {"a context only on a later line", "A\r\nB\r\nSetText\r\n", 2, "SetText", {}},
      {"a later exact match, an earlier one in other case", "A\r\nsettext\r\nSetText\r\n", 2, "SetText", {3, 10}},
      {"the last line without a break", "A\r\nSetText(x)", 2, "Text", {6, 10}},
      {"the whole last line", "A\r\nSetText(x)", 2, "", {3, 13}},
      {"the empty line after the last break", "A\r\nB\r\n", 3, "", {}},
      {"a line the script does not have", three, 5, "", {}},
      {"a line the script does not have, with context", three, 5, "A", {}},
      {"line 0", three, 0, "A", {}},
      {"no line", three, -1, "", {}},
      {"an empty script", "", 1, "", {}},
  };
  for (const Case& c : cases) {
    // The trace names the table row in a failure message, since all rows share the same two
    // checks.
    SCOPED_TRACE(c.name);
    const Range got = frmScriptEditorState::ErrorRange(c.script, errorAt(c.line, c.context));
    EXPECT_EQ(got.start, c.range.start);
    EXPECT_EQ(got.end, c.range.end);
  }
}

// ---- the dialog, offscreen

class ScriptEditor : public modeltest::ModelServers {
 protected:
  ScriptEditor() : ModelServers("fg_scripteditor") {}
  // The guards stop the setup at the first fatal failure, because the later steps build on the
  // servers. The scripted user is installed before any dialog can open, and the shell comes last
  // as it takes the model and folder of the app.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ModelServers::SetUp());
    ASSERT_NO_FATAL_FAILURE(RegisterSubclasser());
    platform::msgbox::setBackend(user_);
    app = std::make_unique<modeltest::App>(root_ / "app");
    shell = std::make_unique<modeltest::EditorsApplicationStandIn>(app->model(), app->folder().string(),
                                                                   (app->folder() / "app.fgm").string());
  }
  void TearDown() override {
    // The scripted user is taken out before the base class tears the servers down, so it does not
    // stay installed for the next test.
    platform::msgbox::setBackend(nullptr);
    ModelServers::TearDown();
  }
  // The shell goes first because it was built on the model that the app supplied.
  void releaseObjects() override {
    shell.reset();
    app.reset();
  }
  // The result of the save is ignored, so a picture that cannot be written does not fail a test.
  static void shoot(QWidget& form, const char* name) {
    form.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/" + name));
  }
  // The cast to a reference throws std::bad_cast when another dialog is on top, so a wrong form
  // ends the action instead of being used as an editor.
  static frmScriptEditor& editorOf(QDialog& form) { return dynamic_cast<frmScriptEditor&>(form); }
  // Actions are queued before the dialog is shown, because Display returns only after it closes.
  // The scripted user takes one action for each dialog, in the order queued, and an action may
  // leave the dialog open: the result is then 2, as for Cancel.
  void then(std::function<void(QDialog&)> action) { user_->formActions.push_back(std::move(action)); }
  // Returns 1 for OK, when the edited text is written back into script, and 2 for any other way
  // out, when script keeps its value.
  int32_t display(std::string& script, const clsScriptError* error = nullptr) {
    return frmScriptEditor::Display(&owner_, script, error, *shell);
  }
  // The formats laid over the text, by their start in the box's count.
  struct Mark {
    int32_t start;
    QString text;
    QTextCharFormat format;
  };
  // Reads the formats from each block's layout, not from the document's character formats, because
  // the mark is laid over the text without changing it. A mark that crossed a line break would
  // come back as one entry per block.
  static std::vector<Mark> marks(frmScriptEditor& editor) {
    std::vector<Mark> found;
    RichTextBox* box = editor.rtfScript;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
      for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        // This is a position in the Qt document, where a line break counts as one character. The
        // box counts CR LF as two, so the start is converted for the tests, while the text is cut
        // out with the unconverted position.
        const int at = block.position() + range.start;
        found.push_back({box->toRunTime(at), box->toPlainText().mid(at, range.length), range.format});
      }
    }
    return found;
  }

  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user_ =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
  std::unique_ptr<modeltest::App> app;
  std::unique_ptr<modeltest::EditorsApplicationStandIn> shell;
  QWidget owner_;
};

TEST_F(ScriptEditor, AnErrorIsMarkedOverTheTextUntilTheFirstKeystroke) {
  // The setting holds blue in the high byte and red in the low one, the reverse of QColor's
  // argument order, so the expected colour further down is (0x00, 0x80, 0xC0).
  shell->Settings().ErrorHighlightColour(0x00C08000);  // blue 0xC0, green 0x80
  const std::string original = "'Totals\r\nSetListInsertCursor(0)\r\nGetQuery().NoSuchCommand(\"x\")\r\n";
  // The context is given in lower case, so the marked text must come from the script and not from
  // the error.
  const clsScriptError error = errorAt(3, "nosuchcommand", 262);
  then([&](QDialog& form) {
    frmScriptEditor& editor = editorOf(form);
    EXPECT_EQ(editor.staStatus->Panels()(1).Text(), "Unknown report command.");
    // The first line takes 7 + 2 characters and the second 22 + 2, so the third starts at 33.
    // "GetQuery()." adds 11, which puts the command at 44, and its 13 letters end at 57.
    const Range expected{44, 57};
    EXPECT_EQ(editor.Highlight(), expected);
    const auto shown = marks(editor);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].start, 44);
    EXPECT_EQ(shown[0].text, "NoSuchCommand");
    EXPECT_EQ(shown[0].format.fontWeight(), QFont::Bold);
    EXPECT_EQ(shown[0].format.foreground().color(), QColor(0x00, 0x80, 0xC0));
    // The document itself is untouched: same text, nothing to undo, no bold in it.
    EXPECT_EQ(editor.rtfScript->Text(), original);
    EXPECT_FALSE(editor.rtfScript->document()->isModified());
    // The enabled flags are refreshed on request, so they are brought up to date before the undo
    // entry is read.
    editor.UpdateMenuStates();
    EXPECT_FALSE(editor.mnuUndo->isEnabled());
    QTextCursor inside(editor.rtfScript->document());
    // Position 46 lies two characters inside the mark. A cursor reports the format of the
    // character before it, so a position at the very start of the mark would test the unmarked
    // full stop instead.
    inside.setPosition(editor.rtfScript->toDocument(46));
    EXPECT_NE(inside.charFormat().fontWeight(), QFont::Bold);
    shoot(form, "frmScriptEditor_error.png");

    // A keystroke far from the mark removes it.
    editor.rtfScript->setSelStart(0);
    QTest::keyClicks(editor.rtfScript, "Z");
    EXPECT_TRUE(marks(editor).empty());
    // The editor also remembers that the mark was dropped, apart from the layout no longer showing
    // it.
    EXPECT_TRUE(editor.HighlightCleared());
    editor.cmdDone[0]->click();
  });
  std::string script = original;
  EXPECT_EQ(display(script, &error), 1);
  // Only the typed letter is new: the mark left no trace in the text and the CR LF pairs are
  // intact.
  EXPECT_EQ(script, "Z" + original);
}

TEST_F(ScriptEditor, AnErrorOnTheLastLineIsMarkedAndAMissingLineOnlyShowsTheMessage) {
  const std::string original = "SetListInsertCursor(0)\r\nGetQuery().SortBy(\"a\")";
  const clsScriptError last = errorAt(2, "", 266);
  const clsScriptError missing = errorAt(7, "SortBy", 266);
  then([&](QDialog& form) {
    frmScriptEditor& editor = editorOf(form);
    ASSERT_EQ(marks(editor).size(), 1u);
    EXPECT_EQ(marks(editor)[0].text, "GetQuery().SortBy(\"a\")");
  });
  then([&](QDialog& form) {
    frmScriptEditor& editor = editorOf(form);
    EXPECT_TRUE(marks(editor).empty());
    EXPECT_EQ(editor.Highlight(), Range{});
    EXPECT_EQ(editor.staStatus->Panels()(1).Text(), "The argument must be enclosed in double quotes.");
  });
  std::string script = original;
  EXPECT_EQ(display(script, &last), 2);
  EXPECT_EQ(display(script, &missing), 2);
  EXPECT_EQ(script, original);
}

// No error is passed here, so Display gets a null pointer and must leave both the second status
// panel and the layout empty.
TEST_F(ScriptEditor, WithoutAnErrorTheStatusIsEmptyAndNothingIsMarked) {
  then([](QDialog& form) {
    frmScriptEditor& editor = editorOf(form);
    EXPECT_EQ(form.windowTitle(), "Script Editor");
    EXPECT_EQ(editor.staStatus->Panels()(1).Text(), "");
    EXPECT_TRUE(marks(editor).empty());
    shoot(form, "frmScriptEditor.png");
  });
  std::string script = "SetListInsertCursor(0)\r\n";
  EXPECT_EQ(display(script), 2);
}

// OK on an untouched text writes back the same bytes; an edit keeps the CR LF line ends.
TEST_F(ScriptEditor, LineEndsSurviveOk) {
  // The lone LF in the second case would become CR LF if the text were rebuilt from the document's
  // lines, so it shows that an untouched script comes back as it was.
  const std::pair<std::string, std::function<void(frmScriptEditor&)>> cases[] = {
      {"a\r\nb\r\n", [](frmScriptEditor&) {}},
      {"lone\nfeed\r\n", [](frmScriptEditor&) {}},
      {"a\r\nb\r\n",
       [](frmScriptEditor& editor) {
         // Position 3 is just before "b", after "a" and its two break characters. Typing X and
         // Return there makes a new line whose break must also be CR LF, giving "a\r\nX\r\nb\r\n".
         editor.rtfScript->setSelStart(3);
         QTest::keyClicks(editor.rtfScript, "X");
         QTest::keyClick(editor.rtfScript, Qt::Key_Return);
       }},
  };
  const std::string expected[] = {"a\r\nb\r\n", "lone\nfeed\r\n", "a\r\nX\r\nb\r\n"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    then([&, i](QDialog& form) {
      cases[i].second(editorOf(form));
      editorOf(form).cmdDone[0]->click();
    });
    std::string script = cases[i].first;
    EXPECT_EQ(display(script), 1) << i;
    EXPECT_EQ(script, expected[i]) << i;
  }
}

TEST_F(ScriptEditor, CancelEscapeAndTheCloseBoxLeaveTheScript) {
  // The Cancel button, the Escape key and closing the window each get a dialog of their own,
  // because each one ends it.
  const std::function<void(QDialog&)> ways[] = {
      [](QDialog& form) { editorOf(form).cmdDone[1]->click(); },
      [](QDialog& form) { QTest::keyClick(&form, Qt::Key_Escape); },
      [](QDialog& form) { form.close(); },
  };
  for (const auto& way : ways) {
    then([&](QDialog& form) {
      // The text is changed first, since leaving an unchanged script alone would prove nothing.
      editorOf(form).rtfScript->setText("changed");
      way(form);
      EXPECT_FALSE(form.isVisible());
    });
    std::string script = "kept\r\n";
    EXPECT_EQ(display(script), 2);
    EXPECT_EQ(script, "kept\r\n");
  }
}

TEST_F(ScriptEditor, TheMenuItsStatesAndItsEditingCommands) {
  then([](QDialog& form) {
    frmScriptEditor& editor = editorOf(form);
    QStringList top;
    // Separators have no text of their own, so a dash stands in for them and the check covers the
    // grouping as well as the order.
    for (QAction* action : editor.mnuInsert->actions()) top << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(top, QStringList({"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-", "&Insert Tablon Report Method",
                                "Insert &Fieldgate Method", "Insert &Constant"}));
    // The clipboard outlives a single dialog, so text left by an earlier test would enable Paste.
    QApplication::clipboard()->clear();
    editor.UpdateMenuStates();
    EXPECT_FALSE(editor.mnuUndo->isEnabled());
    EXPECT_FALSE(editor.mnuPaste->isEnabled());
    EXPECT_FALSE(editor.mnuCut->isEnabled());
    EXPECT_FALSE(editor.mnuCopy->isEnabled());
    EXPECT_FALSE(editor.mnuDelete->isEnabled());

    editor.rtfScript->setSelStart(0);
    // Selects "alpha", so the cut leaves " beta" and the text on the clipboard can be told apart
    // from the rest.
    editor.rtfScript->setSelLength(5);
    editor.UpdateMenuStates();
    EXPECT_TRUE(editor.mnuCut->isEnabled());
    EXPECT_TRUE(editor.mnuCopy->isEnabled());
    EXPECT_TRUE(editor.mnuDelete->isEnabled());
    editor.mnuCut->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha");
    editor.UpdateMenuStates();
    EXPECT_TRUE(editor.mnuUndo->isEnabled());
    EXPECT_TRUE(editor.mnuPaste->isEnabled());
    // The caret goes behind the leading space, so pasting gives " alphabeta", and one undo takes
    // back the paste but not the cut.
    editor.rtfScript->setSelStart(1);
    editor.mnuPaste->trigger();
    EXPECT_EQ(editor.rtfScript->Text(), " alphabeta\r\n");
    editor.mnuUndo->trigger();
    EXPECT_EQ(editor.rtfScript->Text(), " beta\r\n");
    editor.rtfScript->setSelStart(1);
    editor.rtfScript->setSelLength(4);
    // The flags were last refreshed after the cut, when nothing was selected, so Delete has to be
    // refreshed for the new selection.
    editor.UpdateMenuStates();
    editor.mnuDelete->trigger();
    EXPECT_EQ(editor.rtfScript->Text(), " \r\n");
  });
  std::string script = "alpha beta\r\n";
  EXPECT_EQ(display(script), 2);
}

// Every insert item replaces the selection with its text; report calls end their line.
TEST_F(ScriptEditor, EveryInsertItemReplacesTheSelection) {
  then([](QDialog& form) {
    frmScriptEditor& editor = editorOf(form);
    // Looks only at the direct entries of the given menu and only at those with a submenu. It
    // returns null when there is none, which the callers assert before going on.
    const auto find = [](QMenu* menu, const QString& text) -> QMenu* {
      for (QAction* action : menu->actions())
        if (action->menu() != nullptr && action->text() == text) return action->menu();
      return nullptr;
    };
    QMenu* report = find(editor.mnuInsert, "&Insert Tablon Report Method");
    ASSERT_NE(report, nullptr);
    int checked = 0;
    for (const auto& item : frmScriptEditorState::InsertItems()) {
      SCOPED_TRACE(std::string(item.submenu) + " " + item.caption);
      // Items that end their line sit one level deeper, below the report method entry; the others
      // hang directly in the insert menu.
      QMenu* menu = find(item.ownLine ? report : editor.mnuInsert, QString::fromUtf8(item.submenu));
      ASSERT_NE(menu, nullptr);
      QAction* action = nullptr;
      for (QAction* candidate : menu->actions())
        if (candidate->text() == QString::fromUtf8(item.caption)) action = candidate;
      ASSERT_NE(action, nullptr);
      // Only the three letters between the brackets are selected, so the brackets show that the
      // insertion replaced the selection and touched nothing around it.
      editor.rtfScript->setText("[old]");
      editor.rtfScript->setSelStart(1);
      editor.rtfScript->setSelLength(3);
      action->trigger();
      EXPECT_EQ(editor.rtfScript->Text(), "[" + std::string(item.text) + (item.ownLine ? "\r\n" : "") + "]");
      ++checked;
    }
    // The count catches an empty or shortened item list, for which the loop would pass without
    // checking much. The two indexes that follow are zero-based, so 31 is the last item.
    EXPECT_EQ(checked, 32);
    EXPECT_EQ(frmScriptEditorState::InsertItems()[14].text, std::string("GetQuery().SetMaxRows()"));
    EXPECT_EQ(frmScriptEditorState::InsertItems()[31].text, std::string("<%IfUserVar(\"\",\"\",\"\",\"\")%>"));
  });
  std::string script;
  EXPECT_EQ(display(script), 2);
}

TEST_F(ScriptEditor, AConstantIsInsertedOnlyOnOk) {
  // Declared outside the action because the loop in the action fills it in and the same action
  // then triggers it twice.
  QAction* date = nullptr;
  then([&](QDialog& form) {
    frmScriptEditor& editor = editorOf(form);
    for (QAction* action : editor.mnuInsert->actions())
      if (action->text() == "Insert &Constant") date = action->menu()->actions().at(0);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(), "Date");
    editor.rtfScript->setSelStart(4);
    // Each trigger opens a picker from within the editor's own action, so the next two queued
    // actions answer the pickers while this one is still waiting. The order of the three queued
    // actions therefore matters.
    date->trigger();  // OK
    date->trigger();  // Cancel
    editor.cmdDone[0]->click();
  });
  then([](QDialog& picker) {
    // A one-digit month and day that differ show both the order of the parts and the leading zeros
    // in "2001-03-07".
    dynamic_cast<frmInsertDate&>(picker).mvDateChooser->setSelectedDate(QDate(2001, 3, 7));
    dynamic_cast<frmInsertDate&>(picker).cmdOK->click();
  });
  then([](QDialog& picker) { dynamic_cast<frmInsertDate&>(picker).cmdCancel->click(); });
  std::string script = "Set(\"\")";
  EXPECT_EQ(display(script), 1);
  // The date stands once, at position 4 behind the bracket, so the cancelled picker added nothing.
  EXPECT_EQ(script, "Set(2001-03-07\"\")");
}

// A right click without a selection moves the caret to the clicked character first; with one it
// keeps it; the release opens the menu.
TEST_F(ScriptEditor, ARightClickPlacesTheCaretOrKeepsTheSelection) {
  then([](QDialog& form) {
    frmScriptEditor& editor = editorOf(form);
    RichTextBox* text = editor.rtfScript;
    const QTextBlock second = text->document()->findBlockByNumber(1);
    const QRect at = text->cursorRect(QTextCursor(second));
    // One pixel to the right of the caret line falls on the first letter of "second", near enough
    // to its left edge to put the caret before it.
    const QPoint point = at.center() + QPoint(1, 0);
    text->setSelStart(0);
    QTest::mousePress(text->viewport(), Qt::RightButton, Qt::NoModifier, point);
    // "first" and its CR LF take seven characters, so the second line starts at 7. The check comes
    // before the release, as the press alone moves the caret.
    EXPECT_EQ(text->SelStart(), 7);
    QTest::mouseRelease(text->viewport(), Qt::RightButton, Qt::NoModifier, point);
    EXPECT_TRUE(platform::test::waitUntil([&] { return editor.mnuInsert->isVisible(); }));
    // The menu is closed by hand so that the next click reaches the text and not an open popup.
    editor.mnuInsert->hide();

    text->setSelStart(0);
    text->setSelLength(3);
    // The click lands on the second line, well outside the selected "fir", and the selection must
    // still stay.
    QTest::mousePress(text->viewport(), Qt::RightButton, Qt::NoModifier, point);
    QTest::mouseRelease(text->viewport(), Qt::RightButton, Qt::NoModifier, point);
    EXPECT_EQ(text->SelStart(), 0);
    EXPECT_EQ(text->SelLength(), 3);
    editor.mnuInsert->hide();
  });
  std::string script = "first\r\nsecond\r\n";
  EXPECT_EQ(display(script), 2);
}

TEST_F(ScriptEditor, F1LooksUpTheSelectionOrTheWordAtTheCaret) {
  std::vector<std::string> asked;
  frmScriptEditor::SetKeywordHelp([&](const std::string& keyword) {
    asked.push_back(keyword);
    return true;
  });
  then([](QDialog& form) {
    RichTextBox* text = editorOf(form).rtfScript;
    // "GetQuery()." takes 11 characters, so "AddColumn" covers 11 to 20 and position 14 is inside
    // it. No selection is set, so the word around the caret is looked up.
    text->setSelStart(14);  // in "AddColumn"
    QTest::keyClick(text, Qt::Key_F1);
    text->setSelStart(0);
    text->setSelLength(8);
    QTest::keyClick(text, Qt::Key_F1);
    text->setSelStart(21);  // after "(", before a quote: no word
    QTest::keyClick(text, Qt::Key_F1);
  });
  std::string script = "GetQuery().AddColumn(\"a\",\"b\")";
  EXPECT_EQ(display(script), 2);
  // The handler is static and holds a reference to the local list, so it has to be removed before
  // the test returns.
  frmScriptEditor::SetKeywordHelp({});
  // Three key presses give two entries: where there is no word at the caret, the handler is not
  // called at all.
  EXPECT_EQ(asked, (std::vector<std::string>{"AddColumn", "GetQuery"}));
}

}  // namespace
