// The clipboard document routines over a real model (the model server) and the real clipboard,
// with a stand-in for the application object: golden document bytes, what each copy places, and
// what each paste adds; and a page copied in one designer process pasted in another (Xvfb).
#include "shell/modCF.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <filesystem>
#include <fstream>

#include "FGAUTOMODELLib.h"
#include "designer_fixture.h"
#include "platform/clipboard.h"
#include "platform/com/clienttest.h"
#include "platform/qtapplication.h"
#include "platform/xvfb.h"
#include "shell/RaisedError.h"
#include "shell/clsCFDocument.h"
#include "shell/clsCustomClipboard.h"
#include "shell/modFileSystem.h"
#include "shell/modGlobal.h"

namespace {

namespace fs = std::filesystem;
using platform::ComPtr;
using platform::comtest::Bstr;
using platform::comtest::read;
using platform::comtest::readInt;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Initialised along with the other globals, before a test body runs. CFProcesses later puts the
// folder its two child processes share under this path.
const std::string kRuntime = platform::test::useScratchRuntimeFolder();
// The bare & and < and the CR LF ends are deliberate: a page's HTML has to come back from the
// document byte for byte, neither left escaped nor with its line ends changed.
const std::string kHtml = "<html>\r\n<body>A & B < C</body>\r\n</html>\r\n";

// A file that cannot be opened gives an empty vector, not an error, so a missing golden file shows
// up as a mismatch in the comparison that uses it.
Bytes golden(const std::string& name) {
  std::ifstream in(std::string(FG_SOURCE_DIR) + "/designer/fgDevStudio/tests/data/cf/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing file and an empty one both read as "". A test that must tell them apart has to ask
// fs::exists.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The application object as far as the clipboard routines use it, over a real model.
class StandInApplication final : public ICFApplication {
 public:
  IFAModel* Model() override { return model.get(); }
  std::string ModelFolder() override { return folder; }
  std::string UniqueDynamoName(const std::string& sName) override {
    return unique(sName, [&](const std::string& name) { return static_cast<bool>(dynamo(name)); });
  }
  // As the application does: no name takes a numbered default one.
  std::string UniquePageName(const std::string& sName) override {
    const auto taken = [&](const std::string& name) { return name.empty() || static_cast<bool>(page(name)); };
    // An empty name starts from "NewPage" and gets a number only if that is taken: NewPage, then
    // NewPage1, NewPage2 and so on.
    return unique(sName.empty() ? "NewPage" : sName, taken);
  }
  ComPtr<IFAPage> AddPage(const std::string& sName, const std::string& sDescription, int32_t x, int32_t y,
                          bool bRepaint) override {
    // Recorded before the cancel check, so a cancelled request still counts in added. Tests that
    // compare the size of added rely on this.
    added.push_back({sName, x, y, bRepaint});
    if (cancelAdding) return {};
    ComPtr<IFAPage> made;
    EXPECT_EQ(pages()->Add(Bstr(sName), Bstr(sDescription), x, y, made.put()), S_OK);
    // The placeholder text lets a test see that a paste overwrites the new page's file. The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // caller gets the page.
    std::ofstream(folder + "/" + sName + ".htm") << "new page";
    return made;
  }

  ComPtr<IFAPageCollection> pages() {
    ComPtr<IFAPageCollection> out;
    EXPECT_EQ(model->get_Pages(out.put()), S_OK);
    return out;
  }
  ComPtr<IFADynamoCollection> dynamos() {
    ComPtr<IFADynamoMgr> manager;
    EXPECT_EQ(model->get_DynamoMgr(manager.put()), S_OK);
    ComPtr<IFADynamoCollection> out;
    EXPECT_EQ(manager->get_Dynamos(out.put()), S_OK);
    return out;
  }
  ComPtr<IFAPage> page(const std::string& name) {
    ComPtr<IFAPage> out;
    // The result of Item is ignored on purpose: for an unknown name the pointer stays empty, and
    // that is how UniquePageName finds out whether a name is free. dynamo() works the same way.
    pages()->Item(Bstr(name), out.put());
    return out;
  }
  ComPtr<IFADynamo> dynamo(const std::string& name) {
    ComPtr<IFADynamo> out;
    dynamos()->Item(Bstr(name), out.put());
    return out;
  }

  struct Added {
    std::string name;
    int32_t x, y;
    bool repaint;
    // Lets a test compare the whole added vector with a list of expected requests in one step.
    bool operator==(const Added&) const = default;
  };
  ComPtr<IFAModel> model;
  std::string folder;
  std::vector<Added> added;
  bool cancelAdding = false;

 private:
  // Tries the name itself, then the name with 1, 2, 3 and so on added. The number goes on the
  // original text and is not counted up from an existing one: with Start and Start1 taken, "Start"
  // gives Start2, but "Start1" gives Start11.
  template <class Taken>
  static std::string unique(const std::string& name, Taken taken) {
    if (!taken(name)) return name;
    for (int n = 1;; ++n)
      if (!taken(name + std::to_string(n))) return name + std::to_string(n);
  }
};

// Gives each test a fresh model from the registered server, an application folder under root_ and
// a StandInApplication installed in modCF. The helpers fill the model with the one dynamo and the
// four pages that the golden documents describe, so changing their values means changing those
// files too.
class CFRoutines : public platform::comtest::InprocServerTest {
 protected:
  CFRoutines() : InprocServerTest(FG_AUTOMODEL_SERVER, "fg_cf") {}
  void SetUp() override {
    InprocServerTest::SetUp();
    // The page files are read and written through the utility server.
    ASSERT_EQ(platform::comtest::regsvr(FG_AUTOUTILITY_SERVER, ""), 0);
    app_.model = platform::comtest::create<IFAModel>(CLSID_FAModel, IID_IFAModel);
    ASSERT_TRUE(app_.model);
    app_.folder = (root_ / "Sales App").string();
    fs::create_directories(app_.folder);
    // modCF is handed the address of a fixture member, so it must be taken back in releaseObjects
    // before the fixture is destroyed.
    modCF::SetApplication(&app_);
    // A pasting child must find what the copying one placed.
    if (std::getenv("FG_CF_EXCHANGE") == nullptr) QGuiApplication::clipboard()->clear();
  }
  void releaseObjects() override {
    // The application is unhooked before its model is let go, so modCF cannot reach an application
    // whose model is already empty.
    modCF::SetApplication(nullptr);
    app_.model.reset();
  }

  ComPtr<IFADynamo> addDynamo() {
    ComPtr<IFADynamo> d;
    // The name holds &, < and >, which the document has to escape but the script tag and the
    // pasted name must show as they are.
    EXPECT_EQ(app_.dynamos()->Add(Bstr("Orders & <Items>"), d.put()), S_OK);
    d->put_Description(Bstr("Grüße €\r\nsecond line >"));
    // The last character lies outside the basic plane and takes two UTF-16 units, so a writer that
    // treats units as whole characters would damage it.
    d->put_SQL(Bstr(u"SELECT * FROM t WHERE a < 3 AND b > 2 -- \U0001F600"));
    d->put_DSN(Bstr("DMS:Sales"));
    d->put_UserID(Bstr("clerk"));
    d->put_Password(Bstr("secret"));
    d->put_ConnectString(Bstr("TIMEOUT=5;"));
    d->put_DataHeader(Bstr("<table>"));
    d->put_DataRowFmt(Bstr("<tr><td>&NAME;</td></tr>"));
    d->put_DataFooter(Bstr("</table>"));
    d->put_HttpHeader(Bstr("Content-Type: text/html"));
    return d;
  }
  // Start links to Zeta, Alpha and Mid, in that stored order; only Start has an HTML file.
  void addPages() {
    ComPtr<IFAPage> p;
    ASSERT_EQ(app_.pages()->Add(Bstr("Start"), Bstr("The first & best"), 10, 20, p.put()), S_OK);
    // The order is neither alphabetical nor reversed, so a writer that sorted the links would not
    // match the golden document.
    for (const char* name : {"Zeta", "Alpha", "Mid"}) ASSERT_EQ(app_.pages()->Add(Bstr(name), Bstr(""), 0, 0, p.put()), S_OK);
    ComPtr<IFALinkCollection> links;
    ASSERT_EQ(app_.model->get_Links(links.put()), S_OK);
    ComPtr<IFALink> link;
    for (const char* to : {"Zeta", "Alpha", "Mid"}) ASSERT_EQ(links->Add(Bstr("Start"), Bstr(to), link.put()), S_OK);
    std::ofstream(app_.folder + "/Start.htm", std::ios::binary) << kHtml;
  }
  // Must build the same name as AddPage does, or the tests would look for pasted pages in the
  // wrong file.
  std::string path(const std::string& page) const { return app_.folder + "/" + page + ".htm"; }
  Bytes clipboardBlock(int16_t format) {
    // The cast keeps the 16 bits of an id that is negative as int16_t. A format that is not on the
    // clipboard reads as an empty block.
    return platform::clipboard::read(static_cast<uint16_t>(format)).value_or(Bytes{});
  }

  StandInApplication app_;
};

TEST_F(CFRoutines, TheFormatIsRegisteredOnceAndTraced) {
  designertest::TraceCapture trace;
  const int16_t id = modGlobal::gCF_FGW();
  EXPECT_EQ(modGlobal::gCF_FGW(), id);
  EXPECT_EQ(modGlobal::gClipboard().AddFormat("CF_FGW"), id);
  char hex[8];
  // Going through uint16_t first prevents sign extension: an id of 0xC001 held as int16_t would
  // otherwise print as FFFFC001, which also would not fit in hex with its terminator.
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(static_cast<uint16_t>(id)));
  // The id was asked for twice but the lines appear once. The clipboard lines stand between the
  // two gCF_FGW lines because registering the format is what creates gClipboard.
  EXPECT_EQ(trace.texts, (std::vector<std::string>{"Registering gCF_FGW [CF_FGW]", "Creating gClipboard...",
                                                   "gClipboard created.", std::string("gCF_FGW = ") + hex}));
}

TEST_F(CFRoutines, ADynamoIsWrittenAsTheGoldenDocumentWithoutItsPassword) {
  ComPtr<IFADynamo> d = addDynamo();
  EXPECT_EQ(modCF::DynamoClipboardData(*d.get(), modGlobal::gCF_FGW()), golden("dynamo.cf"));
  const std::string tag = "<%RunDynamo(\"Orders & <Items>\")%>";
  // As plain text a dynamo is the tag that runs it, with its name unescaped. A format that is
  // neither this nor gCF_FGW gives no bytes at all.
  EXPECT_EQ(modCF::DynamoClipboardData(*d.get(), clsCustomClipboard::CF_TEXT), Bytes(tag.begin(), tag.end()));
  EXPECT_TRUE(modCF::DynamoClipboardData(*d.get(), 2).empty());
}

TEST_F(CFRoutines, PagesAreWrittenAsTheGoldenDocumentsWithTheirLinksInStoredOrder) {
  addPages();
  ComPtr<IFAPage> start = app_.page("Start");
  const Bytes page = golden("page.cf");
  EXPECT_EQ(modCF::PageClipboardData(*start.get(), modGlobal::gCF_FGW()), page);
  // The element alone: without "<CF_FGW><VERSION>1.0</VERSION>" and "</CF_FGW>".
  EXPECT_EQ(modCF::PageElement(*start.get(), modGlobal::gCF_FGW()), Bytes(page.begin() + 60, page.end() - 18));
  // The pages come out in the order asked for, not in the model's, where Start was added first.
  EXPECT_EQ(modCF::PagesClipboardData({"Zeta", "Start"}, modGlobal::gCF_FGW()), golden("pages.cf"));
  const std::string paths = path("Zeta") + "\r\n" + path("Start");
  EXPECT_EQ(modCF::PagesClipboardData({"Zeta", "Start"}, clsCustomClipboard::CF_TEXT), Bytes(paths.begin(), paths.end()));
  const std::string startPath = path("Start");
  EXPECT_EQ(modCF::PageClipboardData(*start.get(), clsCustomClipboard::CF_TEXT), Bytes(startPath.begin(), startPath.end()));
  // One unknown name fails the whole list instead of being left out, so a partial document is not
  // returned.
  EXPECT_THROW(modCF::PagesClipboardData({"Start", "Nowhere"}, modGlobal::gCF_FGW()), RaisedError);
}

TEST_F(CFRoutines, CopyingPagesPlacesTheDocumentTheirPathsTheFileListAndTheDropEffect) {
  addPages();
  ASSERT_TRUE(modCF::CopyPagesToClipboard({"Zeta", "Start"}, 1));
  EXPECT_FALSE(modGlobal::gClipboard().IsClipboardOpen());
  EXPECT_EQ(clipboardBlock(modGlobal::gCF_FGW()), golden("pages.cf"));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), path("Zeta") + "\r\n" + path("Start"));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  EXPECT_EQ(platform::clipboard::takeFileList(*data), (std::vector<std::string>{path("Zeta"), path("Start")}));
  // The drop effect is a 32-bit number, low byte first: 5 is copy (1) together with link (4).
  EXPECT_EQ(clipboardBlock(modGlobal::gClipboard().AddFormat("Preferred DropEffect")), (Bytes{5, 0, 0, 0}));

  ASSERT_TRUE(modCF::CopyPageToClipboard(*app_.page("Start").get(), 1));
  EXPECT_EQ(clipboardBlock(modGlobal::gCF_FGW()), golden("page.cf"));
  EXPECT_EQ(platform::clipboard::takeFileList(*QGuiApplication::clipboard()->mimeData()),
            (std::vector<std::string>{path("Start")}));
}

TEST_F(CFRoutines, ACopyThatCannotCompleteIsFalseAndLeavesTheClipboardClosed) {
  addPages();
  QGuiApplication::clipboard()->setText("before");
  {
    // A second clipboard object holding the clipboard open stands for another program. While it
    // does, both copies fail and reading finds no document; the inner scope ends before the text
    // is checked.
    clsCustomClipboard otherProgram;
    otherProgram.ClipboardOpen(0);
    EXPECT_FALSE(modCF::CopyPagesToClipboard({"Start"}, 1));
    EXPECT_FALSE(modCF::CopyDynamoToClipboard(*addDynamo().get()));
    EXPECT_EQ(modCF::GetClipboardCFDocument(), nullptr);
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  // PagesClipboardData raises an error for the unknown page. The copy must turn that into false
  // and still close the clipboard, or later users would find it held open.
  EXPECT_FALSE(modCF::CopyPagesToClipboard({"Start", "Nowhere"}, 1));
  EXPECT_FALSE(modGlobal::gClipboard().IsClipboardOpen());
}

TEST_F(CFRoutines, ACopiedDynamoPastesUnderAFreeNameWithAllItsDefinition) {
  ComPtr<IFADynamo> original = addDynamo();
  ASSERT_TRUE(modCF::CopyDynamoToClipboard(*original.get()));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "<%RunDynamo(\"Orders & <Items>\")%>");
  std::unique_ptr<clsCFDocument> document = modCF::GetClipboardCFDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->ObjectName(), "DYNAMO");
  ComPtr<IFADynamo> pasted = modCF::PasteDynamo(document.get());
  ASSERT_TRUE(pasted);
  // The original is still in the model, so its name is taken and the paste gets the first numbered
  // one.
  EXPECT_EQ(read(pasted.get(), &IFADynamo::get_Name), "Orders & <Items>1");
  for (auto getter : {&IFADynamo::get_Description, &IFADynamo::get_SQL, &IFADynamo::get_DSN, &IFADynamo::get_UserID,
                      &IFADynamo::get_ConnectString, &IFADynamo::get_DataHeader, &IFADynamo::get_DataRowFmt,
                      &IFADynamo::get_DataFooter})
    EXPECT_EQ(read(pasted.get(), getter), read(original.get(), getter));
  // The original has both a password and an HTTP header, but neither survives the round trip.
  EXPECT_EQ(read(pasted.get(), &IFADynamo::get_Password), "");
  EXPECT_EQ(read(pasted.get(), &IFADynamo::get_HttpHeader), "");
  EXPECT_EQ(modCF::PastePage(document.get(), 0, 0).get(), nullptr) << "a dynamo is no page";
}

TEST_F(CFRoutines, APastedDynamoTakesAGivenPasswordAndSkipsLeavesBeforeItsName) {
  clsCFDocument document;
  // SQL stands before NAME and is lost, while leaves after the name are applied, even inside
  // DEFINITION, where BODY becomes the row format. Unknown tags are passed over without failing
  // the paste.
  document.XML(u"<CF_FGW><VERSION>1.0</VERSION><DYNAMO><SQL>lost</SQL><NAME>D</NAME><PASSWORD>pw</PASSWORD>"
               u"<DEFINITION><BODY>row</BODY><OTHER>x</OTHER></DEFINITION><UNKNOWN>u</UNKNOWN></DYNAMO></CF_FGW>");
  ComPtr<IFADynamo> pasted = modCF::PasteDynamo(&document);
  ASSERT_TRUE(pasted);
  EXPECT_EQ(read(pasted.get(), &IFADynamo::get_Name), "D");
  EXPECT_EQ(read(pasted.get(), &IFADynamo::get_SQL), "");
  EXPECT_EQ(read(pasted.get(), &IFADynamo::get_Password), "pw");
  EXPECT_EQ(read(pasted.get(), &IFADynamo::get_DataRowFmt), "row");
  clsCFDocument pages;
  pages.XML(u"<CF_FGW><VERSION>1.0</VERSION><PAGES></PAGES></CF_FGW>");
  EXPECT_EQ(modCF::PasteDynamo(&pages).get(), nullptr);
  EXPECT_EQ(modCF::PasteDynamo(nullptr).get(), nullptr);
}

TEST_F(CFRoutines, PastedPagesStandApartGetTheirHtmlAndNoLinks) {
  addPages();
  clsCFDocument document;
  document.XML(clsCFDocument::TextOfBytes(golden("pages.cf")));
  // The same pages again, and between them a PAGE without a name.
  std::u16string text = document.XML();
  // The opening part takes 30 characters and "<PAGES>" 7, so the first "<PAGE>" is at 37.
  // Searching from 40 skips it and finds the second, which puts the orphan between Zeta and Start.
  text.insert(text.find(u"<PAGE>", 40), u"<PAGE><HTML>orphan</HTML></PAGE>");
  document.XML(text);
  modCF::PastePages(&document, 100, 50);
  using Added = StandInApplication::Added;
  // The second page stands 80 to the right of and 20 below the first: 100 + 80 = 180 and 50 + 20 =
  // 70. The nameless PAGE adds nothing and uses up no step.
  EXPECT_EQ(app_.added, (std::vector<Added>{{"Zeta1", 100, 50, true}, {"Start1", 180, 70, true}}));
  ComPtr<IFAPage> start1 = app_.page("Start1");
  ASSERT_TRUE(start1);
  EXPECT_EQ(read(start1.get(), &IFAPage::get_Description), "The first & best");
  EXPECT_EQ(fileText(path("Start1")), kHtml) << "the document's HTML replaces the new page's";
  // Zeta had no file when copied, so its empty HTML takes the place of the "new page" text.
  EXPECT_EQ(fileText(path("Zeta1")), "");
  platform::Variant targets;
  ASSERT_EQ(app_.model->GetPagesFrom(Bstr("Start1"), &targets), S_OK);
  int32_t upper = 0;
  // The array counts from 0, so an upper bound of -1 means it has no elements.
  SafeArrayGetUBound(targets->parray, 1, &upper);
  EXPECT_EQ(upper, -1) << "pasted pages have no links";
}

TEST_F(CFRoutines, APastedPageStandsAtThePointAndACancelledOneTakesNothing) {
  addPages();
  clsCFDocument document;
  document.XML(clsCFDocument::TextOfBytes(golden("page.cf")));
  ComPtr<IFAPage> pasted = modCF::PastePage(&document, 7, 8);
  ASSERT_TRUE(pasted);
  EXPECT_EQ(read(pasted.get(), &IFAPage::get_Name), "Start1");
  EXPECT_EQ(readInt(pasted.get(), &IFAPage::get_Left), 7);
  EXPECT_EQ(readInt(pasted.get(), &IFAPage::get_Top), 8);
  app_.cancelAdding = true;
  EXPECT_EQ(modCF::PastePage(&document, 0, 0).get(), nullptr);
  // With Start and Start1 taken, Start2 is the name the cancelled paste asked for. No file may
  // appear under it, because the HTML is written only for a page that was really added.
  EXPECT_FALSE(fs::exists(path("Start2")));
  modCF::PastePages(&document, 0, 0);
  // The two entries are the first paste and the cancelled one; PastePages added none.
  EXPECT_EQ(app_.added.size(), 2u) << "a PAGE document is no PAGES document";
}

// A document from anywhere names its pages; a name that is no page name would put the page's
// file elsewhere (or nowhere), so the page takes a default name instead.
TEST_F(CFRoutines, APastedNameThatIsNoPageNameGivesWayToADefaultOne) {
  const char* names[] = {"../../x", "..", "a/b", "two words", ""};
  for (const char* name : names) {
    app_.added.clear();
    clsCFDocument document;
    std::u16string text = u"<CF_FGW><VERSION>1.0</VERSION><PAGES><PAGE><NAME>";
    text.append(platform::utf8ToUtf16(name)).append(u"</NAME><HTML>moved?</HTML></PAGE></PAGES></CF_FGW>");
    document.XML(text);
    modCF::PastePages(&document, 5, 6);
    ASSERT_EQ(app_.added.size(), 1u) << name;
    // Only the beginning is compared, because pages from earlier rounds stay in the model and the
    // later default names carry numbers.
    EXPECT_EQ(app_.added[0].name.rfind("NewPage", 0), 0u) << name << " became " << app_.added[0].name;
    EXPECT_EQ(fileText(path(app_.added[0].name)), "moved?") << name;
  }
  // Where "../../x" points from the application's folder.
  EXPECT_FALSE(fs::exists(root_.parent_path() / "x.htm"));
  // The single page's document takes the same rule.
  clsCFDocument page;
  page.XML(u"<CF_FGW><VERSION>1.0</VERSION><PAGE><NAME>../../x</NAME></PAGE></CF_FGW>");
  ComPtr<IFAPage> pasted = modCF::PastePage(&page, 0, 0);
  ASSERT_TRUE(pasted);
  EXPECT_EQ(read(pasted.get(), &IFAPage::get_Name).rfind("NewPage", 0), 0u);
}

TEST_F(CFRoutines, ReadingTheDocumentLeavesTheClipboardAsItFoundIt) {
  EXPECT_EQ(modCF::GetClipboardCFDocument(), nullptr) << "no document on the clipboard";
  addPages();
  ASSERT_TRUE(modCF::CopyPageToClipboard(*app_.page("Start").get(), 1));
  clsCustomClipboard& clipboard = modGlobal::gClipboard();
  // The caller has gClipboard open already. Reading must work within that and leave it open; once
  // the caller has closed it, reading opens it for itself and closes it again.
  ASSERT_TRUE(clipboard.ClipboardOpen(0));
  std::unique_ptr<clsCFDocument> document = modCF::GetClipboardCFDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->ObjectName(), "PAGE");
  EXPECT_TRUE(clipboard.IsClipboardOpen());
  clipboard.ClipboardClose();
  ASSERT_NE(modCF::GetClipboardCFDocument(), nullptr);
  EXPECT_FALSE(clipboard.IsClipboardOpen());
}

// Valid only in a child process started with FG_CF_EXCHANGE set, since getenv gives null otherwise
// and a path cannot be built from that.
fs::path exchange() { return fs::path(std::getenv("FG_CF_EXCHANGE")); }

// The DISABLED_ prefix keeps this half and the pasting one out of ordinary runs; CFProcesses
// starts each by name in its own process.
TEST_F(CFRoutines, DISABLED_CopiesAPageAndServesIt) {
  addPages();
  ASSERT_TRUE(modCF::CopyPageToClipboard(*app_.page("Start").get(), 1));
  std::ofstream(exchange() / "copied").flush();
  // Under X11 the clipboard's contents are fetched from the process that owns them, so the copier
  // has to stay alive until the paster has finished.
  ASSERT_TRUE(platform::test::waitUntil([] { return fs::exists(exchange() / "done"); }, 60s));
}

TEST_F(CFRoutines, DISABLED_PastesThePageItFinds) {
  ASSERT_TRUE(clsCustomClipboard().IsDataAvailableForFormat(modGlobal::gCF_FGW()));
  std::unique_ptr<clsCFDocument> document = modCF::GetClipboardCFDocument();
  ASSERT_NE(document, nullptr);
  ComPtr<IFAPage> pasted = modCF::PastePage(document.get(), 30, 40);
  ASSERT_TRUE(pasted);
  std::ofstream out(exchange() / "pasted", std::ios::binary);
  // The paster's own model has no page Start, so the name stays free and gets no number. The
  // parent compares this file as name, description and HTML.
  out << read(pasted.get(), &IFAPage::get_Name) << "\n" << read(pasted.get(), &IFAPage::get_Description) << "\n"
      << fileText(path("Start"));
}

TEST(CFProcesses, APageCopiedInOneDesignerPastesInAnother) {
  if (!platform::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  platform::test::Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const fs::path folder = fs::path(kRuntime) / "cf-exchange";
  fs::create_directories(folder);
  // The xcb platform makes both children use the clipboard of the one X server. FG_CF_EXCHANGE
  // also stops SetUp from clearing it, which would wipe the copied page before the paste.
  const std::vector<std::string> environment = {"DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb",
                                                "FG_CF_EXCHANGE=" + folder.string()};
  const pid_t copier = platform::test::startChild("CFRoutines.DISABLED_CopiesAPageAndServesIt", environment);
  ASSERT_GT(copier, 0);
  const bool copied = platform::test::waitUntil([&] { return fs::exists(folder / "copied"); }, 60s);
  int pasterStatus = -1;
  if (copied)
    pasterStatus = platform::test::waitChild(
        platform::test::startChild("CFRoutines.DISABLED_PastesThePageItFinds", environment), 60s);
  // Written even when the copy failed, so the copier does not sit out its full wait. The result of
  // copied is asserted only after the copier has been waited for.
  std::ofstream(folder / "done").flush();
  EXPECT_EQ(platform::test::waitChild(copier, 30s), 0);
  ASSERT_TRUE(copied);
  EXPECT_EQ(pasterStatus, 0);
  EXPECT_EQ(fileText(folder / "pasted"), "Start\nThe first & best\n" + kHtml);
}

}  // namespace
