// ComDlg through the scripted dialog backend: what each dialog is asked (owner, flags, title,
// filter, folder) and what comes back into the properties; the help engine through a recording
// URL opener.
#include <memory>
#include <string>
#include <vector>

#include "UtilityTestSupport.h"
#include "platform/com/font.h"
#include "platform/dialogs.h"
#include "platform/help.h"
#include "platform/qtapplication.h"
#include "platform/window.h"

// Qt last: its keyword macros would change the platform headers.
#include <QWidget>

namespace fgautoutility {
namespace {

namespace dlg = platform::dialogs;
// These are the Win32 values, which clients pass as plain numbers in Flags.
constexpr int32_t OFN_ALLOWMULTISELECT = 0x200;
constexpr int32_t OFN_EXPLORER = 0x80000;

// Drives ComDlg through its COM interface while a scripted backend stands in for the user. A test
// queues answers, shows a dialog, then checks both the recorded request and the properties. With
// no answer queued, a dialog counts as cancelled, and several tests rely on that.
class ComDlgTest : public UtilityServerTest {
 protected:
  void SetUp() override {
    UtilityServerTest::SetUp();
    platform::test::processEvents();
    // The test and the dialog layer share this object, so answers can still be queued and records
    // read after it is installed.
    scripted = std::make_shared<dlg::ScriptedDialogs>();
    dlg::setBackend(scripted);
    dialogs = create<IComDlg>(CLSID_ComDlg, IID_IComDlg);
    ASSERT_TRUE(dialogs);
  }
  // The COM object goes first, while the backend it uses is still installed. The URL opener has to
  // be cleared too, as the help test installs one that refers to a local vector.
  void releaseObjects() override {
    dialogs.reset();
    dlg::setBackend(nullptr);
    platform::Help::setUrlOpener({});
  }
  // Reads any string property by member pointer. The null check makes it a rule that empty text
  // comes back as an empty BSTR.
  std::string text(HRESULT (IComDlg::*getter)(BSTR*)) {
    BSTR value = nullptr;
    EXPECT_EQ((dialogs.get()->*getter)(&value), S_OK);
    EXPECT_NE(value, nullptr);
    return take(value);
  }
  bool run(HRESULT (IComDlg::*show)(VARIANT_BOOL*)) {
    // 99 is neither VARIANT_TRUE nor VARIANT_FALSE, so a method that leaves the result unwritten
    // cannot pass as accepted.
    VARIANT_BOOL result = 99;
    EXPECT_EQ((dialogs.get()->*show)(&result), S_OK);
    return result == VARIANT_TRUE;
  }

  std::shared_ptr<dlg::ScriptedDialogs> scripted;
  ComPtr<IComDlg> dialogs;
};

TEST_F(ComDlgTest, FreshPropertiesAndPlainAccessors) {
  EXPECT_EQ(text(&IComDlg::get_Filter), "||");
  int32_t value = -1;
  for (auto getter : {&IComDlg::get_FilterIndex, &IComDlg::get_Flags, &IComDlg::get_hWnd, &IComDlg::get_Color}) {
    ASSERT_EQ((dialogs.get()->*getter)(&value), S_OK);
    EXPECT_EQ(value, 0);
  }
  // A null string is accepted and reads back as empty text.
  ASSERT_EQ(dialogs->put_Title(nullptr), S_OK);
  EXPECT_EQ(text(&IComDlg::get_Title), "");
  ASSERT_EQ(dialogs->put_Copies(3), S_OK);
  int16_t copies = 0;
  ASSERT_EQ(dialogs->get_Copies(&copies), S_OK);
  EXPECT_EQ(copies, 3);
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(dialogs->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(support.put())), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IComDlg), S_OK);
  // Rich error information is declared for IComDlg alone; the answer for other interfaces is
  // S_FALSE, which is still a success code.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  ComPtr<IFont> font;
  ASSERT_EQ(dialogs->get_Font(font.put()), S_OK);
  BSTR face = nullptr;
  ASSERT_EQ(font->get_Name(&face), S_OK);
  EXPECT_EQ(take(face), "MS Sans Serif");
}

TEST_F(ComDlgTest, OpenAsksWithTheFilterAndFillsPath) {
  ASSERT_EQ(dialogs->put_Filter(Bstr("Pages (*.htm)|*.htm")), S_OK);
  ASSERT_EQ(dialogs->put_Title(Bstr("Import")), S_OK);
  ASSERT_EQ(dialogs->put_InitDir(Bstr("/srv/app")), S_OK);
  // The number names no real window. It only has to arrive unchanged as the owner in the record.
  ASSERT_EQ(dialogs->put_hWnd(42), S_OK);
  ASSERT_EQ(dialogs->put_Flags(OFN_EXPLORER), S_OK);
  scripted->fileAnswers.push_back({true, {"/srv/app/a.htm"}});
  EXPECT_TRUE(run(&IComDlg::ShowOpen));
  EXPECT_EQ(text(&IComDlg::get_Path), "/srv/app/a.htm");
  ASSERT_EQ(scripted->records.size(), 1u);
  const auto& asked = scripted->records[0];
  EXPECT_EQ(asked.kind, "open");
  EXPECT_EQ(asked.owner, 42);
  // ShowOpen adds 0x20 to the request only; the Flags property read below still has the caller's
  // value.
  EXPECT_EQ(asked.flags, static_cast<uint32_t>(OFN_EXPLORER | 0x20));
  EXPECT_EQ(asked.title, "Import");
  EXPECT_EQ(asked.initialFolder, "/srv/app");
  // The bar splits the filter into a label and its pattern.
  EXPECT_EQ(asked.filters, (std::vector<dlg::FileFilter>{{"Pages (*.htm)", "*.htm"}}));
  int32_t flags = 0;
  ASSERT_EQ(dialogs->get_Flags(&flags), S_OK);
  EXPECT_EQ(flags, OFN_EXPLORER);
  // Cancelled after a success: false, and Path empty.
  EXPECT_FALSE(run(&IComDlg::ShowOpen));
  EXPECT_EQ(text(&IComDlg::get_Path), "");
}

TEST_F(ComDlgTest, MultipleSelectionPathForm) {
  ASSERT_EQ(dialogs->put_Flags(OFN_EXPLORER | OFN_ALLOWMULTISELECT), S_OK);
  scripted->fileAnswers.push_back({true, {"/srv/app/a.htm", "/srv/app/b.htm"}});
  scripted->fileAnswers.push_back({true, {"/srv/app/only.htm"}});
  EXPECT_TRUE(run(&IComDlg::ShowOpen));
  // With multiple selection, the common folder comes once, followed by the bare names, and each
  // part ends in a bar.
  EXPECT_EQ(text(&IComDlg::get_Path), "/srv/app|a.htm|b.htm|");
  EXPECT_TRUE(run(&IComDlg::ShowOpen));
  // A single choice keeps its full path in one piece but still ends in a bar, so a caller that
  // splits the text has to expect both forms.
  EXPECT_EQ(text(&IComDlg::get_Path), "/srv/app/only.htm|");
}

TEST_F(ComDlgTest, SaveStartsWithTheFileNameWithoutALimit) {
  // 300 characters is more than the traditional Windows path limit of 260, so a fixed buffer of
  // that size would cut the name.
  const std::string longName(300, 'n');
  ASSERT_EQ(dialogs->put_Filename(Bstr(longName)), S_OK);
  scripted->fileAnswers.push_back({true, {"/srv/app/chosen.fgm"}});
  EXPECT_TRUE(run(&IComDlg::ShowSave));
  EXPECT_EQ(scripted->records.at(0).fileName, longName);
  EXPECT_EQ(text(&IComDlg::get_Path), "/srv/app/chosen.fgm");
  // The chosen file goes to Path; Filename keeps the suggestion it was given.
  EXPECT_EQ(text(&IComDlg::get_Filename), longName);
}

TEST_F(ComDlgTest, ColourKeepsCustomColoursForTheProcess) {
  ASSERT_EQ(dialogs->put_Color(0x123456), S_OK);
  // The answer receives the custom colours by reference, so writing slot 3 imitates a user who
  // defines a colour in the dialog.
  scripted->colorAnswers.push_back([](std::array<uint32_t, 16>& custom) {
    custom[3] = 0xABCDEF;
    return dlg::ColorAnswer{true, 0x00FF00};
  });
  // Declared outside the answer because the second dialog runs on another object later, and its
  // offered colours are compared after that.
  std::array<uint32_t, 16> offered{};
  scripted->colorAnswers.push_back([&](std::array<uint32_t, 16>& custom) {
    offered = custom;
    return dlg::ColorAnswer{false, 0};
  });
  EXPECT_TRUE(run(&IComDlg::ShowColor));
  EXPECT_EQ(scripted->records.at(0).color, 0x123456u);
  int32_t color = 0;
  ASSERT_EQ(dialogs->get_Color(&color), S_OK);
  EXPECT_EQ(color, 0x00FF00);
  // Another object of the process is offered the colour; a cancel keeps Color.
  ComPtr<IComDlg> other = create<IComDlg>(CLSID_ComDlg, IID_IComDlg);
  VARIANT_BOOL shown = 99;
  ASSERT_EQ(other->put_Color(7), S_OK);
  ASSERT_EQ(other->ShowColor(&shown), S_OK);
  EXPECT_EQ(shown, VARIANT_FALSE);
  EXPECT_EQ(offered[3], 0xABCDEFu);
  ASSERT_EQ(other->get_Color(&color), S_OK);
  EXPECT_EQ(color, 7);
}

TEST_F(ComDlgTest, FontNeedsAWindowAndRoundsSizes) {
  VARIANT_BOOL shown = 99;
  // No window is set yet, so the call fails with a description instead of counting as a cancel,
  // and the flags read below are still 0.
  EXPECT_EQ(dialogs->ShowFont(&shown), E_FAIL);
  EXPECT_EQ(takeError().description, "hWnd is not a valid window handle");
  int32_t flags = -1;
  ASSERT_EQ(dialogs->get_Flags(&flags), S_OK);
  EXPECT_EQ(flags, 0);
  QWidget owner;
  const int32_t handle = platform::windowHandle(&owner);
  ASSERT_EQ(dialogs->put_hWnd(handle), S_OK);
  // The description keeps only a pointer to the characters, so the string needs a name and must
  // outlive the call that creates the font.
  const std::u16string face = u"Sans";
  FONTDESC description{sizeof(FONTDESC), face.c_str(), CY{}, 700, 2, 1, 0, 0};
  // A currency value counts in ten-thousandths: 11.5 * 10000 = 115000.
  description.cySize.int64 = 115000;  // 11.5 points
  ComPtr<IFont> font;
  ASSERT_EQ(OleCreateFontIndirect(&description, IID_IFont, reinterpret_cast<void**>(font.put())), S_OK);
  // The property is set by reference, so the test can later read the chosen font through its own
  // pointer.
  ASSERT_EQ(dialogs->putref_Font(font.get()), S_OK);
  dlg::FontAnswer chosen;
  chosen.accepted = true;
  chosen.font.faceName = "Serif";
  chosen.font.weight = 400;
  chosen.font.underline = true;
  chosen.pointSizeTenths = 105;
  chosen.color = 0xFF;
  scripted->fontAnswers.push_back(chosen);
  EXPECT_TRUE(run(&IComDlg::ShowFont));
  const auto& asked = scripted->records.at(0);
  ASSERT_TRUE(asked.font.has_value());
  const int dpi = owner.logicalDpiY();
  // The 11.5 points have become 12. Adding 36, half of 72, rounds the division to the nearest
  // pixel: at 96 dpi, (1152 + 36) / 72 gives 16. The sign is negative because a font height below
  // zero means character height rather than cell height.
  EXPECT_EQ(asked.font->height, -((12 * dpi + 36) / 72));
  EXPECT_EQ(asked.font->charSet, 2);
  EXPECT_TRUE(asked.font->italic);
  EXPECT_EQ(asked.font->faceName, "Sans");
  ASSERT_EQ(dialogs->get_Flags(&flags), S_OK);
  // Unlike the 0x20 of ShowOpen, the flags that ShowFont adds remain in the property.
  EXPECT_EQ(flags, 0x40 | 0x8);
  CY size{};
  ASSERT_EQ(font->get_Size(&size), S_OK);
  // Together with the 11.5 that became 12 above, this shows halves going to the even number.
  EXPECT_EQ(size.int64, 100000);  // 10.5 chosen: 10 points
  BSTR name = nullptr;
  ASSERT_EQ(font->get_Name(&name), S_OK);
  EXPECT_EQ(take(name), "Serif");
  BOOL32 underline = 0;
  ASSERT_EQ(font->get_Underline(&underline), S_OK);
  EXPECT_NE(underline, 0);
  // Cancelled: the flags stay added.
  ASSERT_EQ(dialogs->put_Flags(0), S_OK);
  EXPECT_FALSE(run(&IComDlg::ShowFont));
  ASSERT_EQ(dialogs->get_Flags(&flags), S_OK);
  EXPECT_EQ(flags, 0x40 | 0x8);
}

TEST_F(ComDlgTest, HooksCaptionAndCentreTheDialog) {
  QWidget owner;
  owner.setGeometry(100, 100, 400, 300);
  // The owner must be visible, since centring ignores a hidden parent and would use the work area.
  owner.show();
  QWidget dialog;
  dialog.resize(100, 50);
  // The scripted backend opens no window itself, so the hook is given this widget's handle to act
  // on.
  scripted->dialogWindow = platform::windowHandle(&dialog);
  ASSERT_EQ(dialogs->put_hWnd(platform::windowHandle(&owner)), S_OK);
  ASSERT_EQ(dialogs->put_Title(Bstr("Page colour")), S_OK);
  // No colour answer is queued, so the result is a cancel; the caption and position are set all
  // the same.
  EXPECT_FALSE(run(&IComDlg::ShowColor));
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Page colour");
  const QRect frame = owner.frameGeometry();
  // The same integer arithmetic as the centring code, where the two edges are added and halved
  // before half of the width is taken off.
  EXPECT_EQ(dialog.frameGeometry().left(), (2 * frame.left() + frame.width()) / 2 - dialog.frameGeometry().width() / 2);
  // A file dialog without the Explorer style is not centred.
  dialog.move(0, 0);
  const QPoint before = dialog.pos();
  // Flags was never set, so the Explorer bit is missing from this request.
  EXPECT_FALSE(run(&IComDlg::ShowOpen));
  EXPECT_EQ(dialog.pos(), before);
}

TEST_F(ComDlgTest, PrinterThenPageSetupAlways) {
  dlg::DeviceMode mode;
  mode.deviceName = "Office";
  mode.copies = 2;
  mode.orientation = 2;
  mode.paperSize = 9;
  mode.scale = 90;
  mode.defaultSource = 7;
  scripted->printerAnswers.push_back({true, mode});
  scripted->pageSetupAnswers.push_back(true);
  EXPECT_TRUE(run(&IComDlg::ShowPrinter));
  EXPECT_EQ(text(&IComDlg::get_DeviceName), "Office");
  int16_t value = 0;
  ASSERT_EQ(dialogs->get_Zoom(&value), S_OK);
  EXPECT_EQ(value, 90);
  ASSERT_EQ(dialogs->get_PaperBin(&value), S_OK);
  EXPECT_EQ(value, 7);
  // The printer queue is empty by now, which makes this run a cancel.
  EXPECT_FALSE(run(&IComDlg::ShowPrinter));  // cancelled: still followed by page set-up
  // Two runs with two dialogs each: records 0 and 1 belong to the accepted run, 2 and 3 to the
  // cancelled one.
  ASSERT_EQ(scripted->records.size(), 4u);
  EXPECT_EQ(scripted->records[2].kind, "printer");
  EXPECT_EQ(scripted->records[3].kind, "pagesetup");
  // The cancel leaves the printer settings of the first run in place, whereas a cancelled ShowOpen
  // empties Path.
  EXPECT_EQ(text(&IComDlg::get_DeviceName), "Office");
}

TEST_F(ComDlgTest, FolderBrowserStatusTexts) {
  ASSERT_EQ(dialogs->put_Title(Bstr("Application folder")), S_OK);
  ASSERT_EQ(dialogs->put_InitDir(Bstr("/srv")), S_OK);
  const std::string longPath = "/srv/" + std::string(40, 'x');  // 45 characters
  // The three entries are selections made while browsing: a path that is too long, a place without
  // a path, and a usable folder. The pair after them is the final answer.
  scripted->folderAnswers.push_back({{longPath, std::nullopt, std::string("/srv/app")}, {true, "/srv/app"}});
  EXPECT_TRUE(run(&IComDlg::BrowseForFolder));
  EXPECT_EQ(text(&IComDlg::get_Path), "/srv/app");
  const auto& asked = scripted->records.at(0);
  EXPECT_EQ(asked.title, "Application folder");
  EXPECT_EQ(asked.initialFolder, "/srv");
  // The 45 characters are cut to 40 and get three dots, the missing path becomes a fixed message,
  // and a short path is shown as it is.
  EXPECT_EQ(asked.statusTexts,
            (std::vector<std::string>{longPath.substr(0, 40) + "...", "Not valid location.", "/srv/app"}));
  EXPECT_FALSE(run(&IComDlg::BrowseForFolder));
  EXPECT_EQ(text(&IComDlg::get_Path), "");
}

TEST_F(ComDlgTest, HelpOpensTheFileAtItsTopic) {
  const std::string helpFile = (root_ / "fieldgate.htm").string();
  // An empty file is enough, since only its existence matters here; the last case below uses a
  // name that was never created.
  FILE* file = std::fopen(helpFile.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  std::vector<std::string> urls;
  platform::Help::setUrlOpener([&](const std::string& url) {
    urls.push_back(url);
    return true;
  });
  ASSERT_EQ(dialogs->put_HelpFile(Bstr(helpFile)), S_OK);
  VARIANT_BOOL shown = 99;
  ASSERT_EQ(dialogs->ShowHelp(11, 0, Bstr(""), &shown), S_OK);
  EXPECT_EQ(shown, VARIANT_TRUE);
  ASSERT_EQ(dialogs->ShowHelp(1, 1024, Bstr("err"), &shown), S_OK);
  EXPECT_EQ(shown, VARIANT_TRUE);
  ASSERT_EQ(dialogs->ShowHelpKeyword(Bstr("Dynamo"), &shown), S_OK);
  EXPECT_EQ(shown, VARIANT_TRUE);
  // This command opens nothing: the three addresses counted next come from the two ShowHelp calls
  // and the keyword call before it.
  ASSERT_EQ(dialogs->ShowHelp(2, 0, Bstr(""), &shown), S_OK);
  ASSERT_EQ(urls.size(), 3u);
  EXPECT_NE(urls[1].find("#1024"), std::string::npos) << urls[1];
  EXPECT_NE(urls[2].find("#Dynamo"), std::string::npos) << urls[2];
  ASSERT_EQ(dialogs->put_HelpFile(Bstr((root_ / "missing.htm").string())), S_OK);
  ASSERT_EQ(dialogs->ShowHelp(11, 0, Bstr(""), &shown), S_OK);
  // A missing help file is reported through the result, while the call itself still returns S_OK.
  EXPECT_EQ(shown, VARIANT_FALSE);
}

}  // namespace
}  // namespace fgautoutility
