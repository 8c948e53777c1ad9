// The designer's clipboard accessor on the real (offscreen) clipboard: formats, blocks, text, the
// file list, drop effects, and the open rule with its two errors.
#include "shell/clsCustomClipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "designer_fixture.h"
#include "platform/qtapplication.h"
#include "platform/xvfb.h"
#include "shell/RaisedError.h"

namespace {

// Places data through clsCustomClipboard and reads it back through the same class or through Qt,
// so that a fault shared by writing and reading does not hide. The clipboard is one state for the
// whole process: SetUp() empties it, and an object that opens it keeps others out until it closes
// or ends, which is why work on it runs inside whileOpen(). Misuse arrives as a RaisedError,
// checked by its number and text. This constant sets the runtime folder while the program starts,
// before a test can reach the clipboard.
const std::string kRuntime = platform::test::useScratchRuntimeFolder();
using Bytes = std::vector<uint8_t>;

class CustomClipboardTest : public ::testing::Test {
 protected:
  // Formats left by the test before would otherwise show up in the listings and availability
  // checks.
  void SetUp() override { QGuiApplication::clipboard()->clear(); }
  // Runs body with the clipboard held open; the object is closed again afterwards.
  template <class Body>
  void whileOpen(Body body) {
    // A failed ASSERT inside body leaves only body, so the clipboard is still closed afterwards.
    // If opening fails, body does not run, but the test itself goes on.
    ASSERT_TRUE(clipboard_.ClipboardOpen(0));
    body();
    clipboard_.ClipboardClose();
  }
  clsCustomClipboard clipboard_;
};

TEST_F(CustomClipboardTest, TheFormatIdIsNegativeAndStillFindsItsData) {
  const int16_t id = clipboard_.AddFormat("CF_FGW");
  EXPECT_EQ(clipboard_.AddFormat("CF_FGW"), id);
  // Registered clipboard formats start at 0xC000, which as a signed 16-bit number is -16384.
  // Callers must therefore not take a negative id for a failure.
  EXPECT_LT(id, 0);
  whileOpen([&] {
    clipboard_.ClearClipboard();
    EXPECT_TRUE(clipboard_.SetBinaryData(id, {1, 2, 3}));
  });
  EXPECT_TRUE(clipboard_.IsDataAvailableForFormat(id));
  whileOpen([&] {
    // Filled beforehand, so the test shows that old content is replaced and not added to.
    Bytes read = {9, 9};
    EXPECT_TRUE(clipboard_.GetBinaryData(id, read));
    EXPECT_EQ(read, (Bytes{1, 2, 3}));
    // The format is registered but holds no data, so the read fails, and read loses the three
    // bytes of the read before.
    EXPECT_FALSE(clipboard_.GetBinaryData(clipboard_.AddFormat("Nothing Placed Here"), read));
    EXPECT_TRUE(read.empty()) << "the array is emptied first";
  });
}

TEST_F(CustomClipboardTest, TextIsItsUtf8BytesAndANul) {
  const int16_t id = clipboard_.AddFormat("Fieldgate Text Test");
  whileOpen([&] {
    clipboard_.ClearClipboard();
    EXPECT_TRUE(clipboard_.SetTextData(clsCustomClipboard::CF_TEXT, "abc"));
    EXPECT_TRUE(clipboard_.SetTextData(id, "\xC3\xA4x"));
    // An empty text is refused and the block placed just before stays, as the reads below show.
    EXPECT_FALSE(clipboard_.SetTextData(id, ""));
    Bytes read;
    ASSERT_TRUE(clipboard_.GetBinaryData(clsCustomClipboard::CF_TEXT, read));
    EXPECT_EQ(read, (Bytes{'a', 'b', 'c', 0}));
    ASSERT_TRUE(clipboard_.GetBinaryData(id, read));
    // The two UTF-8 bytes of the first letter are kept as they are and a 0 is added; GetTextData()
    // takes that 0 off again.
    EXPECT_EQ(read, (Bytes{0xC3, 0xA4, 'x', 0}));
    std::string text;
    EXPECT_TRUE(clipboard_.GetTextData(id, text));
    EXPECT_EQ(text, "\xC3\xA4x");
  });
  // Read through Qt after closing, so the text is visible outside the class and without its
  // closing 0.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
  std::string text;
  EXPECT_TRUE(clipboard_.GetTextData(clsCustomClipboard::CF_TEXT, text)) << "no open clipboard needed";
  EXPECT_EQ(text, "abc");
}

TEST_F(CustomClipboardTest, TheFileListHoldsWholePathsInOrder) {
  // At 320 characters the path is longer than the 260 of MAX_PATH, so a fixed buffer of that size
  // would cut it. The file need not exist, since the list holds only names.
  const std::string longPath = "/srv/apps/" + std::string(300, 'n') + "/Start.htm";
  whileOpen([&] {
    clipboard_.ClearClipboard();
    EXPECT_TRUE(clipboard_.SetFileList({"/srv/A.htm", longPath}));
  });
  std::vector<std::string> files;
  int32_t count = 0;
  whileOpen([&] { EXPECT_TRUE(clipboard_.GetFileList(files, count)); });
  EXPECT_EQ(count, 2);
  EXPECT_EQ(files, (std::vector<std::string>{"/srv/A.htm", longPath}));

  // Another program's list with a name that is no local path.
  auto* data = new QMimeData;
  // The sftp address has no local path and is left out, so one name remains of the two.
  data->setUrls({QUrl("sftp://host/B.htm"), QUrl::fromLocalFile("/srv/C.htm")});
  // The clipboard takes ownership of data, so the test does not delete it.
  QGuiApplication::clipboard()->setMimeData(data);
  whileOpen([&] { EXPECT_TRUE(clipboard_.GetFileList(files, count)); });
  EXPECT_EQ(files, (std::vector<std::string>{"/srv/C.htm"}));
  QGuiApplication::clipboard()->setText("no files");
  // With no list on the clipboard the call returns false and sets count to 0, so the count of the
  // previous list cannot be mistaken for this one.
  whileOpen([&] { EXPECT_FALSE(clipboard_.GetFileList(files, count)); });
  EXPECT_EQ(count, 0);
}

TEST_F(CustomClipboardTest, DropEffectsAreFourBytesThePreferredOneWithTheLinkBit) {
  const int16_t preferred = clipboard_.AddFormat("Preferred DropEffect");
  const int16_t performed = clipboard_.AddFormat("Performed DropEffect");
  whileOpen([&] {
    clipboard_.ClearClipboard();
    // The link bit, 4, is added to the preferred effect, so 1 is stored as 1 + 4 = 5. The
    // performed effect gets no such bit and stays 2. Both are four bytes, lowest first.
    EXPECT_TRUE(clipboard_.SetPreferredDropEffect(1));
    EXPECT_TRUE(clipboard_.SetPerformedDropEffect(2));
    Bytes read;
    ASSERT_TRUE(clipboard_.GetBinaryData(preferred, read));
    EXPECT_EQ(read, (Bytes{5, 0, 0, 0}));
    ASSERT_TRUE(clipboard_.GetBinaryData(performed, read));
    EXPECT_EQ(read, (Bytes{2, 0, 0, 0}));
    int32_t effect = 0;
    EXPECT_TRUE(clipboard_.GetPreferredDropEffect(effect));
    EXPECT_EQ(effect, 5);
    // Another program's shorter block is read as far as it goes.
    ASSERT_TRUE(clipboard_.SetBinaryData(preferred, {2}));
    EXPECT_TRUE(clipboard_.GetPreferredDropEffect(effect));
    // The single byte 2 reads as 2: missing bytes count as 0, and the link bit is added only when
    // storing.
    EXPECT_EQ(effect, 2);
    // Both values lie outside 0 to 255 and must raise error 6 instead of being cut down to a byte.
    for (const int32_t tooLarge : {256, -1}) {
      try {
        clipboard_.SetPreferredDropEffect(tooLarge);
        // Reached only when nothing was thrown; without this line a missing error would pass
        // unnoticed.
        ADD_FAILURE() << tooLarge << " was stored";
      } catch (const RaisedError& error) {
        EXPECT_EQ(error.number(), 6) << tooLarge;
      }
    }
  });
}

TEST_F(CustomClipboardTest, WithoutOpeningEveryOpenOperationRaises1570AndChangesNothing) {
  QGuiApplication::clipboard()->setText("untouched");
  const int16_t id = clipboard_.AddFormat("Fieldgate Closed Test");
  std::vector<std::string> files;
  int32_t count = 0, effect = 0;
  Bytes read;
  // Each call is wrapped so that it runs in its own try block, and one that raises does not keep
  // the rest from being tested. GetTextData() is not among them, since it works without an open
  // clipboard.
  const std::vector<std::function<void()>> operations = {
      [&] { clipboard_.SetBinaryData(id, {1}); },
      [&] { clipboard_.GetBinaryData(id, read); },
      [&] { clipboard_.ClearClipboard(); },
      [&] { clipboard_.SetTextData(id, "x"); },
      [&] { clipboard_.SetFileList({"/a"}); },
      [&] { clipboard_.GetFileList(files, count); },
      [&] { clipboard_.SetPreferredDropEffect(1); },
      [&] { clipboard_.GetPreferredDropEffect(effect); },
  };
  for (size_t i = 0; i < operations.size(); ++i) {
    try {
      operations[i]();
      ADD_FAILURE() << "operation " << i << " ran on a closed clipboard";
    } catch (const RaisedError& error) {
      // The number is 0x80040000 plus 1570, which is 0x622. The cast is needed because the sum is
      // too large for a positive 32-bit integer and has to be compared as a negative one.
      EXPECT_EQ(error.number(), static_cast<int32_t>(0x80040622u)) << i;
      EXPECT_EQ(error.source(), modDebug::ProgramName() + ".cCustomClipboard");
      EXPECT_EQ(error.description(), "Attempt to access the clipboard when clipboard not Open.");
    }
  }
  // The calls that write must raise before they touch anything, so Qt's text is still there and
  // the new format has no data.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
  EXPECT_FALSE(clipboard_.IsDataAvailableForFormat(id));
}

TEST_F(CustomClipboardTest, WhileAnotherHolderHasItOpeningRaises1571AtOnce) {
  // The hold belongs to the object and not to the process, so a second object in the same program
  // is enough to block the first.
  clsCustomClipboard other;
  ASSERT_TRUE(other.ClipboardOpen(0));
  try {
    clipboard_.ClipboardOpen(0);
    ADD_FAILURE() << "opened while held";
  } catch (const RaisedError& error) {
    // The same base as above plus 1571, which is 0x623.
    EXPECT_EQ(error.number(), static_cast<int32_t>(0x80040623u));
    EXPECT_EQ(error.description(), "Unable to Open Clipboard.");
  }
  // A failed opening must leave the object as it was, closed and without an owner window.
  EXPECT_FALSE(clipboard_.IsClipboardOpen());
  EXPECT_EQ(clipboard_.owner(), 0);
  other.ClipboardClose();
  // Closing a second time is allowed and leaves the clipboard free for the next holder.
  other.ClipboardClose();
  EXPECT_TRUE(clipboard_.ClipboardOpen(0));
  EXPECT_TRUE(clipboard_.ClipboardOpen(0)) << "a holder opening again keeps it";
  {
    clsCustomClipboard released;
    EXPECT_THROW(released.ClipboardOpen(0), RaisedError);
  }
  clipboard_.ClipboardClose();
  {
    clsCustomClipboard released;
    // Not closed by hand: the end of the block has to release it.
    released.ClipboardOpen(0);
  }
  EXPECT_TRUE(clipboard_.ClipboardOpen(0)) << "an object that ends lets the clipboard go";
  clipboard_.ClipboardClose();
}

TEST_F(CustomClipboardTest, ListingNamesTheFormatsAndClosesTheClipboard) {
  const int16_t id = clipboard_.AddFormat("Fieldgate Listed");
  whileOpen([&] {
    clipboard_.ClearClipboard();
    clipboard_.SetBinaryData(id, {1});
    clipboard_.SetTextData(clsCustomClipboard::CF_TEXT, "t");
  });
  // Opened directly and not through whileOpen(), because the listing closes the clipboard itself.
  ASSERT_TRUE(clipboard_.ClipboardOpen(0));
  // Two formats were placed but three are listed: CF_TEXT brings CF_UNICODETEXT with it, right
  // behind it.
  ASSERT_EQ(clipboard_.GetCurrentFormats(0), 3);
  EXPECT_FALSE(clipboard_.IsClipboardOpen());
  EXPECT_EQ(clipboard_.GetCurrentFormatID(1), id);
  EXPECT_EQ(clipboard_.GetCurrentFormatName(1), "Fieldgate Listed");
  EXPECT_EQ(clipboard_.GetCurrentFormatName(2), "CF_TEXT (Text)");
  EXPECT_EQ(clipboard_.GetCurrentFormatName(3), "CF_UNICODETEXT (Unicode Text)");
  // Entries count from 1, so 4 lies past the end and gives no id instead of raising.
  EXPECT_EQ(clipboard_.GetCurrentFormatID(4), std::nullopt);
  EXPECT_TRUE(clipboard_.HasCurrentFormat(clsCustomClipboard::CF_TEXT));
  EXPECT_FALSE(clipboard_.HasCurrentFormat(clsCustomClipboard::CF_HDROP));
  EXPECT_EQ(clipboard_.FormatCount(), 3);
  // The clipboard is closed by now, so looking up a name needs no opening by the caller.
  EXPECT_EQ(clipboard_.FormatIDForName(0, "Fieldgate Listed"), id);
  EXPECT_EQ(clipboard_.FormatIDForName(0, "fieldgate listed"), 0) << "names compare exactly here";
  EXPECT_TRUE(clipboard_.IsDataAvailableForFormatName(0, "Fieldgate Listed"));
  EXPECT_FALSE(clipboard_.IsDataAvailableForFormatName(0, "CF_HDROP (File List)"));
  EXPECT_EQ(clipboard_.FormatName(15), "CF_HDROP (File List)");
  // Numbers without a known name give an empty text, including 0xFFFF, which arrives as -1 in the
  // 16-bit parameter.
  EXPECT_EQ(clipboard_.FormatName(16), "");
  EXPECT_EQ(clipboard_.FormatName(static_cast<int16_t>(0xFFFF)), "");
}

}  // namespace
