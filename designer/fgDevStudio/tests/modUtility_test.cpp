/*
 * Checks modUtility's helpers for text, button masks, packed points, shell codes, windows, colours
 * and fonts. The text and number helpers are compared with literal results, while the window and
 * font helpers act on live objects whose state is then read back through Qt, the platform layer or
 * the font's own interface. No test depends on another, but within the window style and font tests
 * the order counts, because later steps start from what earlier ones left.
 */
#include "shell/modUtility.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QLineEdit>
#include <QWidget>

#include "designer_fixture.h"
#include "platform/com/bstr.h"
#include "platform/com/comptr.h"
#include "platform/com/font.h"
#include "platform/qtapplication.h"
#include "platform/window.h"
#include "platform/windowstyle.h"

using namespace modUtility;

namespace {

// Each argument in turn replaces the first %s of the text as it then stands, so a %s brought in by
// one argument is filled by the next.
TEST(FormatString, FillsEachFirstPlaceholderFromTheStart) {
  struct Case {
    std::string text;
    std::vector<std::string> arguments;
    std::string filled;
  };
  const Case cases[] = {
      {"Renaming %s to %s", {"A", "B"}, "Renaming A to B"},
      // Two placeholders, one argument: the second stays.
      {"Could not rename page from [%s] to [%s].", {"Old"}, "Could not rename page from [Old] to [%s]."},
      // Only a placeholder, two arguments of which the first is itself one: the second wins.
      {"%s", {"%s", "second"}, "second"},
      // Surplus arguments change nothing; the search is exact.
      {"No placeholder here", {"x"}, "No placeholder here"},
      {"%S and %s", {"x"}, "%S and x"},
      {"[%s]", {""}, "[]"},
      {"", {"x"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatString(c.text, c.arguments), c.filled) << c.text;
}

TEST(FormatString, TakesAnyNumberOfArgumentsAsText) {
  // Numbers are written in their short form: 2.5 stays "2.5", where std::to_string would give
  // "2.500000".
  EXPECT_EQ(FormatString("%s of %s pages, %s%s", 3, std::string("twelve"), 2.5, "!"), "3 of twelve pages, 2.5!");
  EXPECT_EQ(FormatString("gCF_FGW = %s", -7), "gCF_FGW = -7");
  EXPECT_EQ(FormatString("Nothing to fill"), "Nothing to fill");
}

TEST(FormatResString, FillsATextOfTheTable) {
  EXPECT_EQ(FormatResString(1039, "Page1", "Page2"), "Could not rename page from [Page1] to [Page2].");
  EXPECT_EQ(FormatResString(1041, "/apps/demo.fgm"), "File does not exist [/apps/demo.fgm].");
  // A number without a text in the table throws instead of yielding an empty message.
  EXPECT_THROW(FormatResString(9999, "x"), modResources::ResourceError);
}

TEST(TextHelpers, BackslashesAndNulls) {
  // The folder separator is "/"; the root folder stands where a drive's root stood.
  EXPECT_EQ(AddBackslash("/srv/Apps"), "/srv/Apps/");
  EXPECT_EQ(AddBackslash("/srv/Apps/"), "/srv/Apps/");
  EXPECT_EQ(AddBackslash(""), "/");
  EXPECT_EQ(RemoveBackslash("/srv/Apps/"), "/srv/Apps");
  // The root keeps its separator, since without it the path would be empty; "a/" has a name left
  // and loses it.
  EXPECT_EQ(RemoveBackslash("/"), "/");
  EXPECT_EQ(RemoveBackslash("a/"), "a");
  EXPECT_EQ(RemoveBackslash("/srv/Apps"), "/srv/Apps");
  EXPECT_EQ(TrimNull("no nul"), "no nul");
  // The explicit length matters: built from the literal alone, the string would end at the first
  // NUL and be empty before TrimNull saw it.
  EXPECT_EQ(TrimNull(std::string("\0rest", 5)), "");
  EXPECT_EQ(TrimNull(std::string("name\0\0junk", 10)), "name");
}

TEST(TextHelpers, ReplaceAllTakesEveryOccurrenceOnceFromTheLeft) {
  // The replacement contains the search text, so a search that went back over inserted text would
  // never finish.
  EXPECT_EQ(modUtility::ReplaceAll("%f and %f", "%f", "\"%f\""), "\"%f\" and \"%f\"") << "not searched again";
  // The first two letters match and the search goes on behind them, leaving one "a" that cannot
  // match: "b" plus "a".
  EXPECT_EQ(modUtility::ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(modUtility::ReplaceAll("none", "%f", "x"), "none");
  // An empty search text would match at every position, so the input comes back unchanged.
  EXPECT_EQ(modUtility::ReplaceAll("text", "", "x"), "text");
}

TEST(MaskHelpers, LeftButtonAndCtrlBits) {
  // The eight masks cover every combination of the three low bits. Bit 0 is the left button, bit 1
  // is Ctrl, and bit 2 affects neither: 5 is 101 in binary, so left button without Ctrl.
  for (int32_t mask = 0; mask < 8; ++mask) {
    EXPECT_EQ(IsLeftButton(mask), mask == 1 || mask == 3 || mask == 5 || mask == 7) << mask;
    EXPECT_EQ(IsCtrlPressed(mask), mask == 2 || mask == 3 || mask == 6 || mask == 7) << mask;
  }
}

TEST(PointHelpers, MakePointPutsXLowAndYHigh) {
  EXPECT_EQ(MakePoint(1, 2), 0x0000000200000001ull);
  // A negative x must fill the low half only. Sign-extended to 64 bits it would set the high half
  // too, and y would read as -1 instead of 0.
  EXPECT_EQ(MakePoint(-1, 0), 0x00000000FFFFFFFFull);
  EXPECT_EQ(MakePoint(0, -2), 0xFFFFFFFE00000000ull);
}

TEST(ShellExecuteErrors, TextsByCodeAndTheFailureRange) {
  const std::pair<int32_t, const char*> texts[] = {
      {0, "The operating system is out of memory or resources."},
      {2, "The specified file was not found."},
      {3, "The specified path was not found."},
      {5, "The operating system denied access to the specified file."},
      {8, "There was not enough memory to complete the operation."},
      {11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
      {26, "A sharing violation occurred."},
      {27, "The filename association is incomplete or invalid."},
      {28, "The DDE transaction could not be completed because the request timed out."},
      {29, "The DDE transaction failed."},
      {30, "The DDE transaction could not be completed because other DDE transactions were being processed."},
      {31, "There is no application associated with the given filename extension."},
      {32, "The specified dynamic-link library was not found."},
      {4, ""},
      {33, ""},
      {-1, ""},
  };
  for (const auto& [code, text] : texts) EXPECT_EQ(ShellExecuteErrorText(code), text) << code;
  EXPECT_TRUE(IsShellExecuteError(0));
  // 32 is the last failure code and 33 the first that counts as a start.
  EXPECT_TRUE(IsShellExecuteError(32));
  EXPECT_FALSE(IsShellExecuteError(33));
}

TEST(WindowHelpers, ClientSizeInTwipsAndRedraw) {
  QWidget window;
  window.resize(100, 40);
  window.show();
  ASSERT_TRUE(platform::test::waitUntil([&] { return window.isVisible(); }));
  const platform::WindowHandle handle = platform::windowHandle(&window);
  // The helpers answer in twips, not pixels: at 96 dpi a pixel is 15 twips, so 100 pixels give
  // 1500.
  EXPECT_EQ(GetClientWidth(handle), 100 * platform::twipsPerPixelX());
  EXPECT_EQ(GetClientHeight(handle), 40 * platform::twipsPerPixelY());

  SetRedraw(handle, false);
  EXPECT_FALSE(window.updatesEnabled());
  SetRedraw(handle, true);
  EXPECT_TRUE(window.updatesEnabled());

  platform::Rect area{0, 0, 10, 20};
  // The rectangle is changed in place, both corners moving by the same offset, so it stays 10 by
  // 20.
  ClientRectToScreen(handle, area);
  const platform::Point origin = platform::clientToScreen(handle, {0, 0});
  EXPECT_EQ(area, (platform::Rect{origin.x, origin.y, origin.x + 10, origin.y + 20}));
}

TEST(WindowHelpers, SelectAllTextSelectsTheWholeText) {
  QLineEdit box(QStringLiteral("NewApp"));
  // The cursor starts inside the text, so selecting merely from the cursor onwards would fail the
  // test.
  box.setCursorPosition(2);
  SelectAllText(box);
  EXPECT_EQ(box.selectionStart(), 0);
  EXPECT_EQ(box.selectedText(), "NewApp");
}

TEST(Colours, TranslateColorOfPlainAndSystemColours) {
  EXPECT_EQ(TranslateColor(0x00123456), 0x00123456);
  // The high bit marks a system colour and the low bits are its index; an index that names no
  // colour gives -1, as below.
  EXPECT_EQ(TranslateColor(0x80000000u | platform::COLOR_BTNFACE),
            static_cast<int32_t>(platform::sysColor(platform::COLOR_BTNFACE)));
  EXPECT_EQ(TranslateColor(0x800000FFu), -1);
}

// A standard font object of the COM stand-in.
platform::ComPtr<IFont> makeFont(const char16_t* name, int64_t tenThousandths, int16_t weight, bool italic) {
  FONTDESC description{};
  description.cbSizeofstruct = sizeof description;
  description.lpstrName = name;
  // The size is a currency value counted in ten-thousandths of a point, so 105000 means 10.5
  // points.
  description.cySize.int64 = tenThousandths;
  description.sWeight = weight;
  description.fItalic = italic ? 1 : 0;
  platform::ComPtr<IFont> font;
  // EXPECT is used because gtest's ASSERT macros need a function returning void.
  EXPECT_EQ(OleCreateFontIndirect(&description, IID_IFont, reinterpret_cast<void**>(font.put())), S_OK);
  return font;
}

TEST(CopyFont, CopiesTheSixAttributesAndNothingElse) {
  QFont source(QStringLiteral("Courier New"), 12);
  source.setBold(true);
  source.setItalic(true);
  source.setStrikeOut(true);
  source.setUnderline(false);
  // Stretch is set on the source alone, so assigning the whole font would be noticed.
  source.setStretch(QFont::Condensed);
  QFont target(QStringLiteral("Arial"), 8);
  // Underline starts on in the target and off in the source, which shows that false values are
  // copied too.
  target.setUnderline(true);
  CopyFont(target, source);
  EXPECT_EQ(target.family(), "Courier New");
  EXPECT_DOUBLE_EQ(target.pointSizeF(), 12.0);
  EXPECT_TRUE(target.bold());
  EXPECT_TRUE(target.italic());
  EXPECT_TRUE(target.strikeOut());
  EXPECT_FALSE(target.underline());
  EXPECT_NE(target.stretch(), QFont::Condensed);
}

TEST(CopyFont, BetweenAFontObjectAndAWidgetFont) {
  platform::ComPtr<IFont> chosen = makeFont(u"Verdana", 105000, 700, true);
  ASSERT_TRUE(chosen);
  QFont label;
  CopyFont(label, *chosen.get());
  EXPECT_EQ(label.family(), "Verdana");
  EXPECT_DOUBLE_EQ(label.pointSizeF(), 10.5);
  EXPECT_TRUE(label.bold());
  EXPECT_TRUE(label.italic());

  // A semi-bold object is not bold.
  platform::ComPtr<IFont> semibold = makeFont(u"Verdana", 80000, 600, false);
  // The label is still bold and italic from the first copy, so both must be actively cleared.
  CopyFont(label, *semibold.get());
  EXPECT_FALSE(label.bold());
  EXPECT_FALSE(label.italic());

  QFont sample(QStringLiteral("Tahoma"), 9);
  sample.setBold(true);
  sample.setUnderline(true);
  // The target comes first; here the widget font is written into the font object.
  CopyFont(*semibold.get(), sample);
  BSTR name = nullptr;
  ASSERT_EQ(semibold->get_Name(&name), S_OK);
  EXPECT_EQ(platform::fromBstr(name), "Tahoma");
  // The getter hands over a string that the caller must free.
  SysFreeString(name);
  CY size{};
  ASSERT_EQ(semibold->get_Size(&size), S_OK);
  EXPECT_EQ(size.int64, 90000);
  int16_t weight = 0;
  ASSERT_EQ(semibold->get_Weight(&weight), S_OK);
  // Bold is written as weight 700, replacing the object's 600.
  EXPECT_EQ(weight, 700);
  BOOL32 underline = 0;
  ASSERT_EQ(semibold->get_Underline(&underline), S_OK);
  EXPECT_NE(underline, 0);
}

}  // namespace

namespace {

TEST(WindowStyleHelper, AddsAndRemovesBitsLeavingTheOthers) {
  QLineEdit box;
  const platform::WindowHandle window = platform::windowHandle(&box);
  constexpr uint32_t kOther = 0x0040;
  // False as the last argument adds the bits, true removes them.
  ModifyWindowStyle(window, kOther, false);
  ModifyWindowStyle(window, 0x2000, false);
  EXPECT_NE(box.validator(), nullptr);
  box.setText("12");
  // With the bit set the box takes digits only, and the insertion is refused as a whole: the 3
  // does not get in without the x.
  box.insert("x3");
  EXPECT_EQ(box.text(), "12");
  ModifyWindowStyle(window, 0x2000, true);
  EXPECT_EQ(box.validator(), nullptr);
  box.insert("x");
  EXPECT_EQ(box.text(), "12x");
  // The neighbouring bit has survived both the adding and the removing of 0x2000.
  EXPECT_EQ(platform::windowStyle(window), kOther);
  // Removing bits that are not there changes nothing.
  ModifyWindowStyle(window, 0x2000, true);
  EXPECT_EQ(platform::windowStyle(window), kOther);
  ModifyWindowStyle(window, kOther, true);
  EXPECT_EQ(platform::windowStyle(window), 0u);
}

}  // namespace
