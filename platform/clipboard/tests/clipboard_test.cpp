// The clipboard in one process (offscreen): format ids, blocks by format, text as UTF-8, the file
// list as a URI list, sessions and their lock.
#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/xvfb.h"

namespace {

namespace cb = platform::clipboard;
// This runs before any test, so XDG_RUNTIME_DIR already names the scratch folder when the first
// format is registered.
const std::string kRuntime = platform::test::useScratchRuntimeFolder();

cb::Bytes bytes(const std::string& text) { return cb::Bytes(text.begin(), text.end()); }

TEST(ClipboardFormats, ANameKeepsOneIdWhateverItsCase) {
  const cb::FormatId id = cb::registerFormat("Fieldgate Test One");
  EXPECT_GE(id, cb::kFirstRegistered);
  EXPECT_EQ(cb::registerFormat("Fieldgate Test One"), id);
  // Lookup ignores case, yet the table keeps the spelling that came first, which registeredName
  // gives back below.
  EXPECT_EQ(cb::registerFormat("FIELDGATE test one"), id);
  EXPECT_NE(cb::registerFormat("Fieldgate Test Two"), id);
  EXPECT_EQ(cb::registeredName(id), "Fieldgate Test One");
  // A 16-bit value turns negative in the cast when its top bit is set, so the check holds for ids
  // of 0x8000 and above.
  EXPECT_EQ(static_cast<int16_t>(id) < 0, true) << "registered ids are negative as signed 16-bit values";
}

TEST(ClipboardFormats, RefusesNamesTheTableCannotHold) {
  EXPECT_EQ(cb::registerFormat(""), 0);
  // The table holds one name per line, so a name with a line break would count as two entries and
  // shift the ids after it. Zero is the answer for a refused name.
  EXPECT_EQ(cb::registerFormat("two\nlines"), 0);
  EXPECT_EQ(cb::registeredName(0xFFFF), "");
  EXPECT_EQ(cb::registeredName(cb::kText), "");
}

TEST(ClipboardFormats, ANameAnotherProcessRegisteredKeepsItsIdHere) {
  // Another process appended a name to the shared table after this one last read it.
  cb::registerFormat("Fieldgate Test Before");
  // An id is kFirstRegistered plus the zero-based line of its name. With three lines counted here,
  // the line appended below has index 3 and so the id kFirstRegistered + 3. The temporary stream
  // closes at the end of its statement, which puts the line on disk before the lookup.
  std::ifstream in(kRuntime + "/fieldgate/clipboard-formats");
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  std::ofstream(kRuntime + "/fieldgate/clipboard-formats", std::ios::app) << "Written Elsewhere\n";
  EXPECT_EQ(cb::registeredName(static_cast<cb::FormatId>(cb::kFirstRegistered + lines)), "Written Elsewhere");
  EXPECT_EQ(cb::registerFormat("written elsewhere"), cb::kFirstRegistered + lines);
}

TEST(ClipboardFormats, ALineCutShortByAFailedWriteIsNoName) {
  cb::registerFormat("Fieldgate Test Whole");
  const std::string table = kRuntime + "/fieldgate/clipboard-formats";
  std::string before;
  {
    std::ifstream in(table, std::ios::binary);
    before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The missing line break is what marks this entry as cut short. The next registration drops it
  // and takes its place, so the new id follows from the number of complete lines read before.
  std::ofstream(table, std::ios::app) << "Fieldgate Cut Sh";
  const cb::FormatId id = cb::registerFormat("Fieldgate Test After");
  EXPECT_EQ(id, cb::kFirstRegistered + std::count(before.begin(), before.end(), '\n'));
  std::ifstream in(table, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, before + "Fieldgate Test After\n");
}

TEST(ClipboardMime, TextIsUtf8TextAndRegisteredFormatsKeepTheirBytes) {
  const cb::FormatId custom = cb::registerFormat("Fieldgate Test Bytes");
  QMimeData data;
  ASSERT_TRUE(cb::putData(data, cb::kText, bytes("Gr\xC3\xBC\xC3\x9F" "e\0tail")));
  // Zeros and 0xFF, which is never valid in UTF-8, would show up any treatment of a registered
  // format as text.
  const cb::Bytes block = {0, 1, 0xFF, 0, 'x'};
  ASSERT_TRUE(cb::putData(data, custom, block));
  EXPECT_EQ(data.text(), QString::fromUtf8("Grüße")) << "text ends at its first NUL";
  // The literal is split because a hex escape takes in every hex digit after it, and e is one. The
  // length of 8 keeps the closing NUL: two plain letters, two bytes each for ü and ß, then e and
  // NUL.
  EXPECT_EQ(cb::takeData(data, cb::kText), bytes(std::string("Gr\xC3\xBC\xC3\x9F" "e\0", 8)));
  // Nobody placed this format: it is derived from the text, as little-endian UTF-16. ü is U+00FC
  // and gives FC 00, and the end is a two-byte zero.
  EXPECT_EQ(cb::takeData(data, cb::kUnicodeText), (cb::Bytes{'G', 0, 'r', 0, 0xFC, 0, 0xDF, 0, 'e', 0, 0, 0}));
  EXPECT_EQ(cb::takeData(data, custom), block);
  EXPECT_EQ(cb::formatsOf(data), (std::vector<cb::FormatId>{cb::kText, cb::kUnicodeText, custom}));
  EXPECT_FALSE(cb::takeData(data, cb::registerFormat("Fieldgate Test Absent")).has_value());
  EXPECT_FALSE(cb::putData(data, 2, block)) << "a standard format this layer does not carry";
  // File lists go in through putFileList; putData refuses them as raw bytes.
  EXPECT_FALSE(cb::putData(data, cb::kFileList, block));
}

TEST(ClipboardMime, TheFileListIsAUriListOfWholeLocalPaths) {
  // The path has 5 + 300 + 13 = 318 characters and a space. In the second path, an unescaped #
  // would start a URI fragment and cut the name short.
  const std::string longPath = "/tmp/" + std::string(300, 'p') + "/page one.htm";
  QMimeData data;
  cb::putFileList(data, {longPath, "/srv/#2 & more.htm"});
  EXPECT_TRUE(data.hasFormat("text/uri-list"));
  EXPECT_EQ(cb::takeFileList(data), (std::vector<std::string>{longPath, "/srv/#2 & more.htm"}));
  data.setUrls({QUrl("https://example.invalid/a.htm"), QUrl::fromLocalFile("/srv/b.htm")});
  EXPECT_EQ(cb::takeFileList(data), (std::vector<std::string>{"/srv/b.htm"})) << "a remote name is no path";
  // With no local path left, the file list counts as absent, although the data still holds a URI
  // list.
  data.setUrls({QUrl("https://example.invalid/a.htm")});
  EXPECT_FALSE(cb::hasData(data, cb::kFileList));
}

class ClipboardSession : public ::testing::Test {
 protected:
  // The tests share the application's one clipboard, so what an earlier test placed must go first.
  void SetUp() override { QGuiApplication::clipboard()->clear(); }
};

TEST_F(ClipboardSession, PlacedFormatsReachTheClipboardTogetherWhenTheSessionEnds) {
  const cb::FormatId custom = cb::registerFormat("Fieldgate Test Session");
  // The spy is made after SetUp has cleared the clipboard, so the single change counted is the
  // session's, whatever the number of formats placed.
  QSignalSpy changes(QGuiApplication::clipboard(), &QClipboard::dataChanged);
  {
    auto session = cb::Session::open();
    ASSERT_NE(session, nullptr);
    session->clear();
    ASSERT_TRUE(session->setData(custom, {1, 2, 3}));
    ASSERT_TRUE(session->setData(cb::kText, bytes(std::string("abc\0", 4))));
    ASSERT_TRUE(session->setFileList({"/srv/a.htm"}));
    EXPECT_EQ(session->data(custom), (cb::Bytes{1, 2, 3})) << "the session reads what it placed";
    EXPECT_FALSE(cb::available(custom)) << "nothing is handed over before the end";
  }
  EXPECT_EQ(changes.count(), 1);
  EXPECT_TRUE(cb::available(custom));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
  auto session = cb::Session::open();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->data(custom), (cb::Bytes{1, 2, 3}));
  EXPECT_EQ(session->fileList(), (std::vector<std::string>{"/srv/a.htm"}));
  // Formats are listed in the order they were placed, with the derived Unicode text right after
  // the text.
  EXPECT_EQ(session->formats(), (std::vector<cb::FormatId>{custom, cb::kText, cb::kUnicodeText, cb::kFileList}));
}

TEST_F(ClipboardSession, PlacingWithoutEmptyingKeepsTheOtherFormats) {
  const cb::FormatId custom = cb::registerFormat("Fieldgate Test Kept");
  QGuiApplication::clipboard()->setText("kept");
  {
    auto session = cb::Session::open();
    ASSERT_NE(session, nullptr);
    // There is no clear() before this, so the session adds to what the clipboard holds instead of
    // replacing it.
    ASSERT_TRUE(session->setData(custom, {9}));
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  EXPECT_TRUE(cb::available(custom));
  {
    auto session = cb::Session::open();
    // Emptying takes effect when the session ends, even if nothing was placed after it.
    session->clear();
  }
  EXPECT_FALSE(cb::available(custom));
  EXPECT_FALSE(cb::available(cb::kText));
}

TEST_F(ClipboardSession, OneSessionAtATime) {
  auto first = cb::Session::open();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cb::Session::open(), nullptr);
  first.reset();
  // The session opened here is a temporary and gives up the lock at the end of the statement.
  EXPECT_NE(cb::Session::open(), nullptr);
}

}  // namespace
