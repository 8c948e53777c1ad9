// The settings against a scratch user hive and installation key: every value with its default,
// round trips with the stored kinds and bytes, fonts, installation facts, metadata options and
// their clean-up, and the placements of forms, splitters and list views.
#include "shell/clsSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <map>

#include "ShellTestSupport.h"
#include "forms/ctlSplitter.h"
#include "platform/com/font.h"
#include "platform/qtapplication.h"
#include "platform/window.h"
#include "shell/clsMRUFileList.h"

namespace {

using platform::ComPtr;
using shelltest::Registry;
using shelltest::ShellTest;
namespace fs = std::filesystem;
constexpr auto kUser = Registry::Hive::CurrentUser;
constexpr auto kMachine = Registry::Hive::LocalMachine;

// The three overloads give the tables below one text form to compare. Pass text as std::string,
// not as a literal: a const char* converts to bool in preference to std::string, so str("x") would
// yield "true".
std::string str(int32_t number) { return std::to_string(number); }
std::string str(bool flag) { return flag ? "true" : "false"; }
// The quotes keep an empty text visible as '' in a failure message and tell the text '0' from the
// number 0.
std::string str(const std::string& text) { return "'" + text + "'"; }

struct FontFacts {
  std::string name;
  // An integer keeps the comparison exact: 8 points is 80000 and 9.5 points is 95000, the same
  // scaling as the int64 of a CY.
  int64_t size;  // points times 10000
  bool bold, italic, strikethrough, underline;
  bool operator==(const FontFacts&) const = default;
};

// Reads a font back through its COM getters, so that two fonts can be compared by value. The
// pointer must hold a font, since it is dereferenced without a test. The getters' results are not
// checked; every output starts at null or zero.
FontFacts factsOf(const ComPtr<IFont>& held) {
  IFont& font = *held.get();
  BSTR name = nullptr;
  font.get_Name(&name);
  FontFacts facts{platform::fromBstr(name), 0, false, false, false, false};
  // get_Name hands the string over to the caller. It is freed here, after fromBstr has made the
  // std::string from it.
  SysFreeString(name);
  CY size{};
  font.get_Size(&size);
  facts.size = size.int64;
  int16_t weight = 0;
  BOOL32 italic = 0, strikethrough = 0, underline = 0;
  font.get_Weight(&weight);
  font.get_Italic(&italic);
  font.get_Strikethrough(&strikethrough);
  font.get_Underline(&underline);
  // Weight is a number, not a flag. The 700 that makeFont gives for bold passes this limit and its
  // 400 for normal does not.
  facts.bold = weight >= 600;
  facts.italic = italic != 0;
  facts.strikethrough = strikethrough != 0;
  facts.underline = underline != 0;
  return facts;
}

// The counterpart of factsOf: builds a real font from the facts. A failed creation is recorded but
// does not stop the test, so the caller would then dereference a null font.
ComPtr<IFont> makeFont(const FontFacts& facts) {
  // The description only borrows this text through c_str(), so it needs a name that lives until
  // the creation call has returned.
  const std::u16string face = platform::utf8ToUtf16(facts.name);
  // The initialisers go by position, and FONTDESC has underline before strikethrough while
  // FontFacts has them the other way round. Swapping them would still compile, as both are flags.
  FONTDESC description{sizeof(FONTDESC), face.c_str(),     CY{}, static_cast<int16_t>(facts.bold ? 700 : 400), 1,
                       facts.italic,     facts.underline, facts.strikethrough};
  description.cySize.int64 = facts.size;
  ComPtr<IFont> font;
  EXPECT_EQ(OleCreateFontIndirect(&description, IID_IFont, reinterpret_cast<void**>(font.put())), S_OK);
  return font;
}

// Gives each test a settings object and raw access to the registry beside it, so that a value
// written through one can be checked through the other. The settings object is a member and is
// therefore constructed before SetUp runs.
class SettingsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    product = shelltest::productKey();
    installation = shelltest::installationKey();
  }
  // The sub-key is appended as it stands, so it is either empty, for the product key itself, or
  // begins with a backslash. A failed query is recorded as a test failure and the value is still
  // returned, so the caller's own comparison runs too.
  Registry::Value stored(const std::string& subKey, const std::string& name) const {
    Registry::Value value;
    EXPECT_EQ(Registry::queryValue(kUser, product + subKey, name, value), Registry::Success) << subKey << " " << name;
    return value;
  }
  // Asks without recording a failure, for tests that expect a value to be absent. Any result but
  // Success counts as absent.
  bool userValueExists(const std::string& subKey, const std::string& name) const {
    Registry::Value value;
    return Registry::queryValue(kUser, product + subKey, name, value) == Registry::Success;
  }
  std::vector<std::string> userSubKeys(const std::string& subKey) const {
    std::vector<std::string> names;
    // The result code is not looked at; the names start empty, so the callers' comparisons judge
    // what was listed.
    Registry::subKeys(kUser, product + subKey, names);
    return names;
  }

  clsSettings settings;
  std::string product;
  std::string installation;
};

// ---- Values and defaults ----

TEST_F(SettingsTest, AUserWithoutKeysGetsEveryDefaultAndNothingIsCreated) {
  // Getters return different types, so each is wrapped to give text and one loop can check them
  // all. The map key serves to find the expected text and to name the setting in a failure.
  const std::map<std::string, std::function<std::string(clsSettings&)>> reads = {
      {"TestSaveOption", [](clsSettings& s) { return str(s.TestSaveOption()); }},
      {"ReloadLastModel", [](clsSettings& s) { return str(s.ReloadLastModel()); }},
      {"SendDeletedPagesToRecycleBin", [](clsSettings& s) { return str(s.SendDeletedPagesToRecycleBin()); }},
      {"ShowGrid", [](clsSettings& s) { return str(s.ShowGrid()); }},
      {"SnapToGrid", [](clsSettings& s) { return str(s.SnapToGrid()); }},
      {"GridSize", [](clsSettings& s) { return str(int32_t{s.GridSize()}); }},
      {"ModelBackColor", [](clsSettings& s) { return str(s.ModelBackColor()); }},
      {"LinkColor", [](clsSettings& s) { return str(s.LinkColor()); }},
      {"PageLabelFontColor", [](clsSettings& s) { return str(s.PageLabelFontColor()); }},
      {"LinkLabelFontColor", [](clsSettings& s) { return str(s.LinkLabelFontColor()); }},
      {"HtmlEditor", [](clsSettings& s) { return str(s.HtmlEditor()); }},
      {"HtmlTemplateFile", [](clsSettings& s) { return str(s.HtmlTemplateFile()); }},
      {"DefaultAppFolder", [](clsSettings& s) { return str(s.DefaultAppFolder()); }},
      {"DynamoManagerIsVisible", [](clsSettings& s) { return str(s.DynamoManagerIsVisible()); }},
      {"ScriptManagerIsVisible", [](clsSettings& s) { return str(s.ScriptManagerIsVisible()); }},
      {"ErrorHighlightColour", [](clsSettings& s) { return str(s.ErrorHighlightColour()); }},
      {"IgnoreAppValidateWarnings", [](clsSettings& s) { return str(s.IgnoreAppValidateWarnings()); }},
      {"IconNormalPage", [](clsSettings& s) { return str(s.IconNormalPage()); }},
      {"IconEntryPage", [](clsSettings& s) { return str(s.IconEntryPage()); }},
      {"IconExitPage", [](clsSettings& s) { return str(s.IconExitPage()); }},
      {"IconErrorPage", [](clsSettings& s) { return str(s.IconErrorPage()); }},
      {"BackgroundPicture", [](clsSettings& s) { return str(s.BackgroundPicture()); }},
      {"IISVDirsChecked", [](clsSettings& s) { return str(s.IISVDirsChecked()); }},
      {"AppServerName", [](clsSettings& s) { return str(s.AppServerName()); }},
      {"RepServerName", [](clsSettings& s) { return str(s.RepServerName()); }},
      {"RunHost", [](clsSettings& s) { return str(s.RunHost()); }},
      {"RunFile", [](clsSettings& s) { return str(s.RunFile()); }},
      {"DocumentationDir", [](clsSettings& s) { return str(s.DocumentationDir()); }},
      {"WebContentPath", [](clsSettings& s) { return str(s.WebContentPath()); }},
      {"CgiBinPath", [](clsSettings& s) { return str(s.CgiBinPath()); }},
      {"WebContentVDir", [](clsSettings& s) { return str(s.WebContentVDir()); }},
      {"CgiBinVDir", [](clsSettings& s) { return str(s.CgiBinVDir()); }},
      {"CgiBinURL", [](clsSettings& s) { return str(s.CgiBinURL()); }},
      {"AppServerURL", [](clsSettings& s) { return str(s.AppServerURL()); }},
      {"RepServerURL", [](clsSettings& s) { return str(s.RepServerURL()); }},
  };
  const std::map<std::string, std::string> defaults = {
      {"TestSaveOption", "1"},
      {"ReloadLastModel", "false"},
      {"SendDeletedPagesToRecycleBin", "true"},
      {"ShowGrid", "true"},
      {"SnapToGrid", "true"},
      {"GridSize", "20"},
      {"ModelBackColor", str(static_cast<int32_t>(0x8000000Fu))},
      {"LinkColor", "0"},
      {"PageLabelFontColor", "0"},
      {"LinkLabelFontColor", "0"},
      {"HtmlEditor", "''"},
      {"HtmlTemplateFile", "''"},
      {"DefaultAppFolder", "''"},
      {"DynamoManagerIsVisible", "false"},
      {"ScriptManagerIsVisible", "false"},
      {"ErrorHighlightColour", "255"},
      {"IgnoreAppValidateWarnings", "false"},
      {"IconNormalPage", "''"},
      {"IconEntryPage", "''"},
      {"IconExitPage", "''"},
      {"IconErrorPage", "''"},
      {"BackgroundPicture", "''"},
      {"IISVDirsChecked", "false"},
      {"AppServerName", "'fgwapp.dll'"},
      {"RepServerName", "'fgwrep.dll'"},
      {"RunHost", "'localhost'"},
      {"RunFile", "''"},
      {"DocumentationDir", "''"},
      {"WebContentPath", "''"},
      {"CgiBinPath", "''"},
      {"WebContentVDir", "''"},
      {"CgiBinVDir", "'cgi-bin'"},
      {"CgiBinURL", "'http://localhost/'"},
      {"AppServerURL", "'http://localhost//fgwapp.dll'"},
      {"RepServerURL", "'http://localhost//fgwrep.dll'"},
  };
  // Equal sizes, together with at() throwing for a name it lacks, prove that both maps hold the
  // same names. A default without a read would otherwise go unnoticed.
  ASSERT_EQ(reads.size(), defaults.size());
  for (const auto& [name, read] : reads) EXPECT_EQ(read(settings), defaults.at(name)) << name;

  // Each argument starts at something other than its default, so one that the call left untouched
  // would fail the checks below.
  bool fetch = false, unqualified = true;
  int32_t limit = -1;
  std::string catalog = "x", schema = "y";
  settings.GetMetadataOptions("Never", fetch, unqualified, limit, catalog, schema);
  EXPECT_TRUE(fetch);
  EXPECT_FALSE(unqualified);
  EXPECT_EQ(limit, 0);
  EXPECT_EQ(catalog, "");
  EXPECT_EQ(schema, "");
  EXPECT_EQ(factsOf(settings.PageLabelFont()), (FontFacts{"Sans Serif", 80000, false, false, false, false}));
  // This stands last because it covers all the reads above: had one of them created a key, the
  // hive file would exist by now.
  EXPECT_FALSE(fs::exists(userHive())) << "reading creates nothing";
}

TEST_F(SettingsTest, EveryWritableSettingRoundTripsAsItsKind) {
  // value and subKey say where the setting lies in the registry, which can differ from the
  // method's name: both font colours are stored as FontColor, told apart by their sub-key.
  struct Case {
    std::string value;
    std::string subKey;
    std::function<void(clsSettings&)> write;
    std::function<std::string(clsSettings&)> read;
    std::string expected;
    uint32_t kind;
  };
  const auto DW = Registry::REG_DWORD;
  const auto SZ = Registry::REG_SZ;
  // Every value written differs from the setting's default, such as 15 for a grid size of 20, so a
  // getter that ignored the store and gave its default would fail. A new row should keep to this.
  const std::vector<Case> cases = {
      {"TestSaveOption", "", [](clsSettings& s) { s.TestSaveOption(2); }, [](clsSettings& s) { return str(s.TestSaveOption()); }, "2", DW},
      {"ReloadLastModel", "", [](clsSettings& s) { s.ReloadLastModel(true); }, [](clsSettings& s) { return str(s.ReloadLastModel()); }, "true", DW},
      {"SendDeletedPagesToRecycleBin", "", [](clsSettings& s) { s.SendDeletedPagesToRecycleBin(false); }, [](clsSettings& s) { return str(s.SendDeletedPagesToRecycleBin()); }, "false", DW},
      {"ShowGrid", "", [](clsSettings& s) { s.ShowGrid(false); }, [](clsSettings& s) { return str(s.ShowGrid()); }, "false", DW},
      {"SnapToGrid", "", [](clsSettings& s) { s.SnapToGrid(false); }, [](clsSettings& s) { return str(s.SnapToGrid()); }, "false", DW},
      {"GridSize", "", [](clsSettings& s) { s.GridSize(15); }, [](clsSettings& s) { return str(int32_t{s.GridSize()}); }, "15", DW},
      {"ModelBackColor", "", [](clsSettings& s) { s.ModelBackColor(0x00FF8040); }, [](clsSettings& s) { return str(s.ModelBackColor()); }, str(0x00FF8040), DW},
      {"LinkColor", "", [](clsSettings& s) { s.LinkColor(static_cast<int32_t>(0x80000012u)); }, [](clsSettings& s) { return str(s.LinkColor()); }, str(static_cast<int32_t>(0x80000012u)), DW},
      {"FontColor", "\\PageLabelFont", [](clsSettings& s) { s.PageLabelFontColor(0x112233); }, [](clsSettings& s) { return str(s.PageLabelFontColor()); }, str(0x112233), DW},
      {"FontColor", "\\LinkLabelFont", [](clsSettings& s) { s.LinkLabelFontColor(0x445566); }, [](clsSettings& s) { return str(s.LinkLabelFontColor()); }, str(0x445566), DW},
      {"HtmlEditor", "", [](clsSettings& s) { s.HtmlEditor("/usr/bin/editor \"%f\""); }, [](clsSettings& s) { return str(s.HtmlEditor()); }, "'/usr/bin/editor \"%f\"'", SZ},
      {"HtmlTemplateFile", "", [](clsSettings& s) { s.HtmlTemplateFile("/t/page.htm"); }, [](clsSettings& s) { return str(s.HtmlTemplateFile()); }, "'/t/page.htm'", SZ},
      {"DefaultAppFolder", "", [](clsSettings& s) { s.DefaultAppFolder("/home/u/Fieldgate Apps"); }, [](clsSettings& s) { return str(s.DefaultAppFolder()); }, "'/home/u/Fieldgate Apps'", SZ},
      {"DynamoManagerIsVisible", "", [](clsSettings& s) { s.DynamoManagerIsVisible(true); }, [](clsSettings& s) { return str(s.DynamoManagerIsVisible()); }, "true", DW},
      {"ScriptManagerIsVisible", "", [](clsSettings& s) { s.ScriptManagerIsVisible(true); }, [](clsSettings& s) { return str(s.ScriptManagerIsVisible()); }, "true", DW},
      {"ErrorHighlightColour", "", [](clsSettings& s) { s.ErrorHighlightColour(0xFF00); }, [](clsSettings& s) { return str(s.ErrorHighlightColour()); }, str(0xFF00), DW},
      {"IgnoreAppValidateWarnings", "", [](clsSettings& s) { s.IgnoreAppValidateWarnings(true); }, [](clsSettings& s) { return str(s.IgnoreAppValidateWarnings()); }, "true", DW},
      {"IISVDirsChecked", "", [](clsSettings& s) { s.IISVDirsChecked(true); }, [](clsSettings& s) { return str(s.IISVDirsChecked()); }, "true", DW},
  };
  for (const Case& c : cases) {
    c.write(settings);
    EXPECT_EQ(c.read(settings), c.expected) << c.value;
    // The read above goes through the same class as the write and would not notice a wrong kind,
    // so the kind is taken from the registry directly.
    EXPECT_EQ(stored(c.subKey, c.value).type, c.kind) << c.value;
  }
  // A flag is true for any number but 0, as another program may have stored it.
  ASSERT_EQ(Registry::setDword(kUser, product, "ShowGrid", 7), Registry::Success);
  EXPECT_TRUE(settings.ShowGrid());
}

// Pins down the text of the hive. The expected block is one contiguous piece, with the values in
// the order of the calls, so moving a setter means moving its line too.
TEST_F(SettingsTest, StoredBytesInTheUserHive) {
  settings.TestSaveOption(0);
  settings.ShowGrid(false);
  settings.ModelBackColor(static_cast<int32_t>(0x8000000Fu));
  settings.HtmlEditor("");
  // The text between percent signs makes this an expand_sz. In the round trip test the same
  // setting without them is stored as sz, and so is the editor command, whose "%f" has a single
  // percent sign.
  settings.DefaultAppFolder("%HOME%/Fieldgate Apps");
  // The temporary font pointer lives until the end of the whole statement, so the reference passed
  // here stays valid during the call. Its 95000 is 9.5 points, which is stored as 10.
  settings.PageLabelFont(*makeFont({"DejaVu Sans", 95000, true, false, false, true}).get());
  const std::string text = userHiveText();
  // A DWORD has no sign, so the back colour that the getter gives as -2147483633 stands here as
  // 2147483663, the same 32 bits.
  const std::string expected = "[" + product + "]\n" +
                               "\"TestSaveOption\"=dword:0\n"
                               "\"ShowGrid\"=dword:0\n"
                               "\"ModelBackColor\"=dword:2147483663\n"
                               "\"HtmlEditor\"=sz:\"\"\n"
                               "\"DefaultAppFolder\"=expand_sz:\"%HOME%/Fieldgate Apps\"\n"
                               "\n[" + product + "\\PageLabelFont]\n" +
                               "\"Bold\"=dword:1\n"
                               "\"Italic\"=dword:0\n"
                               "\"Strikethrough\"=dword:0\n"
                               "\"Underline\"=dword:1\n"
                               "\"Name\"=sz:\"DejaVu Sans\"\n"
                               "\"Size\"=dword:10\n";
  // A search rather than a comparison of the whole text allows for other content around the block.
  // The full text is printed on failure.
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

// ---- Fonts ----

TEST_F(SettingsTest, FontsKeepTheirFactsWithTheSizeInWholePointsHalvesToEven) {
  const struct {
    int64_t size;
    // 8.5 goes down to 8 and 9.5 up to 10, each to the even neighbour, and 10.5 down to 10.
    // Rounding halves up would give 9 and 11 for the first and the last of these. 8.25 and 11.5001
    // are no halves and go to the nearest number.
    int32_t stored;
  } sizes[] = {{82500, 8}, {85000, 8}, {95000, 10}, {105000, 10}, {115001, 12}, {120000, 12}};
  for (const auto& s : sizes) {
    settings.LinkLabelFont(*makeFont({"Serif", s.size, false, true, true, false}).get());
    // The registry gives the bytes with the lowest first. All the sizes here are below 256, so the
    // first byte holds the number and the rest are zero.
    EXPECT_EQ(stored("\\LinkLabelFont", "Size").data,
              (std::vector<uint8_t>{static_cast<uint8_t>(s.stored), 0, 0, 0}))
        << s.size;
    // The fraction is lost in the store, so the font read back has the rounded size: 85000 goes in
    // and 80000 comes out.
    EXPECT_EQ(factsOf(settings.LinkLabelFont()), (FontFacts{"Serif", s.stored * 10000LL, false, true, true, false}))
        << s.size;
  }
  // Each read is a font of its own; the two fonts do not share their sub-keys.
  EXPECT_NE(settings.LinkLabelFont().get(), settings.LinkLabelFont().get());
  // This test has written only the link label font so far, so the page label font must still be
  // the default one.
  EXPECT_EQ(factsOf(settings.PageLabelFont()).name, "Sans Serif");
  // A sub-key holding only some of the values keeps the new font's own for the rest.
  ASSERT_EQ(Registry::setDword(kUser, product + "\\PageLabelFont", "Bold", 1), Registry::Success);
  EXPECT_EQ(factsOf(settings.PageLabelFont()), (FontFacts{"Sans Serif", 80000, true, false, false, false}));
}

// ---- Installation facts ----

TEST_F(SettingsTest, InstallationFactsComeFromTheMachineHive) {
  // The installation's folders and aliases are read from the machine hive, while the host and
  // server names come from the user's product key. Both are written directly, as this test goes
  // through no setter.
  const std::string locations = installation + "\\Rendition Locations";
  const std::string aliases = installation + "\\Web Aliases";
  ASSERT_EQ(Registry::setString(kMachine, locations, "Documentation", "/opt/fg/docs"), Registry::Success);
  ASSERT_EQ(Registry::setString(kMachine, locations, "Webcontent", "/srv/fg/web"), Registry::Success);
  ASSERT_EQ(Registry::setString(kMachine, locations, "Cgibin", "/srv/fg/cgi"), Registry::Success);
  ASSERT_EQ(Registry::setString(kMachine, aliases, "webcontent", "fieldgate"), Registry::Success);
  ASSERT_EQ(Registry::setString(kMachine, aliases, "cgi-bin", "fg-bin"), Registry::Success);
  ASSERT_EQ(Registry::setString(kUser, product, "RunHost", "devbox"), Registry::Success);
  // An empty name is stored on purpose: the URL then uses the default fgwapp.dll, just as if the
  // value were missing.
  ASSERT_EQ(Registry::setString(kUser, product, "AppServerName", ""), Registry::Success);
  ASSERT_EQ(Registry::setString(kUser, product, "RepServerName", "rep.so"), Registry::Success);
  EXPECT_EQ(settings.DocumentationDir(), "/opt/fg/docs");
  EXPECT_EQ(settings.WebContentPath(), "/srv/fg/web");
  EXPECT_EQ(settings.CgiBinPath(), "/srv/fg/cgi");
  EXPECT_EQ(settings.WebContentVDir(), "fieldgate");
  // The stored alias "fg-bin" shows up in the URL below but not here, so the two must not be
  // derived from each other.
  EXPECT_EQ(settings.CgiBinVDir(), "cgi-bin") << "the fixed name, whatever the alias";
  EXPECT_EQ(settings.CgiBinURL(), "http://devbox/fg-bin");
  EXPECT_EQ(settings.AppServerURL(), "http://devbox/fg-bin/fgwapp.dll") << "stored empty";
  EXPECT_EQ(settings.RepServerURL(), "http://devbox/fg-bin/rep.so");
  EXPECT_FALSE(Registry::keyExists(kMachine, product) == Registry::Success) << "settings never write the machine hive";
}

TEST_F(SettingsTest, TheScriptErrorFileLiesInTheDataDirectoryOrTheHomeFolder) {
  // The last argument makes setenv replace a HOME that is already set. Without a fixed value the
  // expected path would depend on who runs the test.
  setenv("HOME", "/home/fieldgate-test", 1);
  // The double slash is part of the expected text, since the comparison is of characters and not
  // of paths.
  EXPECT_EQ(settings.ScriptErrorFileName(), "/home/fieldgate-test//ScriptError.log");
  // The same settings object gives the new path after this write, so the directory is looked up at
  // each call and not remembered from the first one.
  ASSERT_EQ(Registry::setString(kMachine, product, "Data Directory", "/var/lib/fieldgate"), Registry::Success);
  EXPECT_EQ(settings.ScriptErrorFileName(), "/var/lib/fieldgate/ScriptError.log");
}

// ---- Metadata options ----

TEST_F(SettingsTest, MetadataOptionsRoundTripPerDataSource) {
  // The options are written under "DMS:Sales" and read as "dms:sales", which shows that a source
  // is found without regard to case.
  settings.SetMetadataOptions("DMS:Sales", false, true, 250, "main", "dbo");
  bool fetch = true, unqualified = false;
  int32_t limit = 0;
  std::string catalog, schema;
  settings.GetMetadataOptions("dms:sales", fetch, unqualified, limit, catalog, schema);
  EXPECT_FALSE(fetch);
  EXPECT_TRUE(unqualified);
  EXPECT_EQ(limit, 250);
  EXPECT_EQ(catalog, "main");
  EXPECT_EQ(schema, "dbo");
  // Each data source has a sub-key of its own, named after it, below "Metadata Options".
  EXPECT_EQ(stored("\\Metadata Options\\DMS:Sales", "TableLimit").type, Registry::REG_DWORD);
  // The variables still hold the results for the first source. For a source with nothing stored
  // they must be overwritten with the defaults: fetch goes from false to true and the limit from
  // 250 to 0.
  settings.GetMetadataOptions("Other", fetch, unqualified, limit, catalog, schema);
  EXPECT_TRUE(fetch);
  EXPECT_EQ(limit, 0);
}

TEST_F(SettingsTest, CleanMetadataOptionsKeepsDmsAndExistingSourcesOnlyWhenTheListCanBeRead) {
  // The names cover both rules on case. "NorthWind" is kept by a listed "Northwind", so sources
  // match without regard to case. "dms:lower" is deleted like "Old", so the prefix that protects a
  // source must be in capitals.
  const std::vector<std::string> written = {"DMS:Sales", "NorthWind", "Old", "dms:lower"};
  const auto writeAll = [&] {
    for (const std::string& source : written) settings.SetMetadataOptions(source, true, false, 0, "", "");
  };
  writeAll();
  const std::vector<std::string> everything = userSubKeys("\\Metadata Options");
  ASSERT_EQ(everything.size(), 4u);

  // The constructor takes a function that supplies the existing sources. Its nullopt means that
  // the list could not be read, which must be kept apart from an empty list: that one deletes.
  clsSettings unreadable([] { return std::nullopt; });
  unreadable.CleanMetadataOptions();
  EXPECT_EQ(userSubKeys("\\Metadata Options"), everything) << "an unreadable list deletes nothing";
  // Without such a function the clean-up treats the list as unknown and again deletes nothing.
  clsSettings unwired;
  unwired.CleanMetadataOptions();
  EXPECT_EQ(userSubKeys("\\Metadata Options"), everything);

  // From here on keys are deleted and not written again, so the order of the steps counts: the two
  // cases that must leave all four sources come first.
  clsSettings readable([] { return std::vector<std::string>{"Northwind", "Inventory"}; });
  readable.CleanMetadataOptions();
  EXPECT_EQ(userSubKeys("\\Metadata Options"), (std::vector<std::string>{"DMS:Sales", "NorthWind"}));

  clsSettings none([] { return std::vector<std::string>{}; });
  // Starts from the two sources left by the step before. With nothing listed, NorthWind goes as
  // well.
  none.CleanMetadataOptions();
  EXPECT_EQ(userSubKeys("\\Metadata Options"), (std::vector<std::string>{"DMS:Sales"}))
      << "a readable empty list leaves the DMS sources alone";
}

// ---- Recent files ----

TEST_F(SettingsTest, TheRecentFilesListLivesUnderItsOwnKey) {
  clsMRUFileList list;
  // Loading where no key exists must leave the list empty and must not create the hive, so both
  // are checked before the first save.
  settings.LoadMRUList(list);
  EXPECT_EQ(list.FileCount(), 0);
  EXPECT_FALSE(fs::exists(userHive()));
  list.MaxFileCount(5);
  // Each file added goes to the front, so the last one, "/a/3.fgm", is File(1) after loading and
  // the first one is File(3). Positions count from 1.
  for (const char* file : {"/a/1.fgm", "/a/2.fgm", "/a/3.fgm"}) list.AddFile(file);
  settings.SaveMRUList(list);
  // The limit and the number of files are separate values: 5 is what the list may hold, 3 what it
  // holds now.
  EXPECT_EQ(stored("\\MRU List", "MRUMaxCount").data, (std::vector<uint8_t>{5, 0, 0, 0}));
  EXPECT_EQ(stored("\\MRU List", "MRUCount").data, (std::vector<uint8_t>{3, 0, 0, 0}));
  clsMRUFileList loaded;
  settings.LoadMRUList(loaded);
  ASSERT_EQ(loaded.FileCount(), 3);
  EXPECT_EQ(loaded.File(1), "/a/3.fgm");
  EXPECT_EQ(loaded.File(3), "/a/1.fgm");
}

// ---- Splitters and list views ----

TEST_F(SettingsTest, ASplitterComesBackWhereItWasSaved) {
  // The order of declaration matters. Locals are destroyed in reverse, so the splitters go before
  // the container and the container before the form. A Qt parent that went first would delete its
  // children, which live on the stack here.
  QWidget form;
  form.setObjectName("frmScriptManager");
  // The splitter sits in a container and not in the form itself, yet its key is named after the
  // form, so the form must be found above the direct parent.
  QWidget container(&form);
  ctlSplitter saved(&container);
  saved.setName("ctlSplitter1");
  // Positions are set in twips but Qt places widgets in whole pixels. Multiples of the twips per
  // pixel convert back without a remainder: at 15 twips, 18 pixels are 270.
  const int32_t tx = platform::twipsPerPixelX(), ty = platform::twipsPerPixelY();
  saved.setLeft(static_cast<float>(18 * tx));
  saved.setTop(static_cast<float>(2 * ty));
  saved.setWidth(static_cast<float>(267 * tx));
  settings.SaveSplitterState(saved);
  EXPECT_TRUE(userValueExists("\\Forms\\frmScriptManager\\ctlSplitter1", "Height"));
  ctlSplitter restored(&container);
  // The same name under the same form leads to the key just saved. With another name nothing would
  // be found and the splitter would stay where it is.
  restored.setName("ctlSplitter1");
  settings.RestoreSplitterState(restored);
  EXPECT_EQ(restored.geometry(), saved.geometry()) << "the bar's thickness is its own either way";
  ctlSplitter fresh(&container);
  fresh.setName("ctlSplitter1");
  fresh.setLeft(static_cast<float>(11 * tx));
  // The saved state has to go before the restore, since this splitter shares its name with the
  // saved one and would otherwise be moved to 18.
  Registry::deleteKey(kUser, product + "\\Forms");
  settings.RestoreSplitterState(fresh);
  EXPECT_EQ(fresh.x(), 11) << "nothing saved: the splitter keeps its place";
}

// Stands in for a list view and logs the calls that concern sorting, so a test can check their
// order as well as their result. Width changes are not logged and show up in widths alone.
class FakeListView final : public IListViewState {
 public:
  std::string ParentFormName() const override { return "frmDynamoManager"; }
  std::string Name() const override { return "lvwDynamos"; }
  bool Sorted() const override { return sorted; }
  void Sorted(bool value) override {
    sorted = value;
    // The entry records the key and order in force at the moment sorting is switched on. Setting
    // them afterwards would leave the same final state but a different entry.
    calls.push_back("Sorted" + std::to_string(value) + " key" + std::to_string(sortKey) + " order" +
                    std::to_string(sortOrder));
  }
  int32_t SortKey() const override { return sortKey; }
  void SortKey(int32_t key) override {
    sortKey = key;
    calls.push_back("SortKey");
  }
  int32_t SortOrder() const override { return sortOrder; }
  void SortOrder(int32_t order) override {
    sortOrder = order;
    calls.push_back("SortOrder");
  }
  int32_t ColumnCount() const override { return static_cast<int32_t>(widths.size()); }
  // Columns count from 1 and the vector from 0. A column outside the range, 0 included, makes at()
  // throw instead of reading past the widths.
  int32_t ColumnWidth(int32_t column) const override { return widths.at(static_cast<size_t>(column - 1)); }
  void ColumnWidth(int32_t column, int32_t twips) override { widths.at(static_cast<size_t>(column - 1)) = twips; }
  bool sorted = false;
  int32_t sortKey = 0, sortOrder = 0;
  std::vector<int32_t> widths;
  std::vector<std::string> calls;
};

TEST_F(SettingsTest, AListViewSortsOnceWithTheRestoredKeyAndOrder) {
  FakeListView saved;
  saved.sorted = true;
  saved.sortKey = 2;
  saved.sortOrder = 1;
  saved.widths = {1500, 2880, 600};
  settings.SaveListViewState(saved);
  // 600 is 0x0258, so the lowest byte 0x58 comes first and 0x02 second.
  EXPECT_EQ(stored("\\Forms\\frmDynamoManager\\lvwDynamos", "Column3").data, (std::vector<uint8_t>{0x58, 0x02, 0, 0}));

  FakeListView restored;
  // One column more than was saved, as when a list has gained a column since: the first three take
  // the stored widths and the fourth keeps its 100.
  restored.widths = {100, 100, 100, 100};
  settings.RestoreListViewState(restored);
  // Exactly three calls in this order: key and order are set while the list is unsorted, and then
  // it is sorted once with both in place.
  EXPECT_EQ(restored.calls, (std::vector<std::string>{"SortKey", "SortOrder", "Sorted1 key2 order1"}));
  EXPECT_EQ(restored.widths, (std::vector<int32_t>{1500, 2880, 600, 100})) << "a column never saved keeps its width";
}

// ---- Forms ----

class FormStateTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    form.setObjectName("frmMain");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The stored placements are in twips, so the screen is converted once here and the tests can
    // compare in that unit.
    screenWidth = screen.width() * platform::twipsPerPixelX();
    screenHeight = screen.height() * platform::twipsPerPixelY();
  }
  // Puts the number together from its four bytes, lowest first, so negative positions come out
  // right: 48 F4 FF FF is -3000. Data of any other length gives -99, which no check here expects,
  // beside the failure that stored has recorded if the value is missing.
  int32_t savedNumber(const std::string& name) const {
    Registry::Value value = stored("\\Forms\\frmMain", name);
    return value.data.size() == 4 ? static_cast<int32_t>(value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                                                         value.data[3] << 24)
                                  : -99;
  }
  QWidget form;
  int32_t screenWidth = 0, screenHeight = 0;
};

TEST_F(FormStateTest, ANormalFormSavesItsOuterPlacementInTwips) {
  // setGeometry places the area inside the frame, while the frame's own rectangle is what gets
  // saved. The checks therefore use frameGeometry and not these numbers.
  form.setGeometry(40, 30, 320, 200);
  settings.SaveFormState(form);
  const QRect outer = form.frameGeometry();
  EXPECT_EQ(savedNumber("Maximized"), 0);
  EXPECT_EQ(savedNumber("Left"), outer.x() * platform::twipsPerPixelX());
  EXPECT_EQ(savedNumber("Top"), outer.y() * platform::twipsPerPixelY());
  EXPECT_EQ(savedNumber("Width"), outer.width() * platform::twipsPerPixelX());
  EXPECT_EQ(savedNumber("Height"), outer.height() * platform::twipsPerPixelY());

  QWidget fixed;
  fixed.setObjectName("frmAbout");
  // Equal minimum and maximum sizes are how Qt expresses a window that cannot be resized. For such
  // a form the position alone is stored.
  fixed.setFixedSize(200, 100);
  settings.SaveFormState(fixed);
  EXPECT_TRUE(userValueExists("\\Forms\\frmAbout", "Left"));
  EXPECT_FALSE(userValueExists("\\Forms\\frmAbout", "Width")) << "a fixed border keeps its size";
}

TEST_F(FormStateTest, AFormClosedMinimisedOrMaximisedKeepsItsLastNormalPlacement) {
  form.setGeometry(40, 30, 320, 200);
  settings.SaveFormState(form);
  const int32_t left = savedNumber("Left");
  form.setWindowState(Qt::WindowMinimized);
  // Moves the form while it is minimised, so a save that took the current position would change
  // Left and fail the next check.
  form.move(300, 300);
  settings.SaveFormState(form);
  EXPECT_EQ(savedNumber("Left"), left);
  EXPECT_EQ(savedNumber("Maximized"), 0);

  // A second widget with the same object name reads the same key. It must come up as a normal
  // window at the old place, although the form was minimised at its last save.
  QWidget again;
  again.setObjectName("frmMain");
  settings.RestoreFormState(again);
  EXPECT_FALSE(again.isMinimized());
  EXPECT_FALSE(again.isMaximized());
  EXPECT_EQ(again.frameGeometry().x() * platform::twipsPerPixelX(), left);

  form.setWindowState(Qt::WindowMaximized);
  settings.SaveFormState(form);
  // A maximised form changes the flag but leaves the normal placement as it was, so the form can
  // later return to it.
  EXPECT_EQ(savedNumber("Maximized"), 1);
  EXPECT_EQ(savedNumber("Left"), left);
  settings.RestoreFormState(again);
  EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

TEST_F(FormStateTest, APlacementOffTheScreenIsCentredAndASizeBeyondItIsCut) {
  const std::string key = product + "\\Forms\\frmMain";
  // A DWORD has no sign, so the negative position is stored as its two's complement and has to be
  // read back as signed.
  ASSERT_EQ(Registry::setDword(kUser, key, "Left", static_cast<uint32_t>(-3000)), Registry::Success);
  ASSERT_EQ(Registry::setDword(kUser, key, "Top", 150), Registry::Success);
  ASSERT_EQ(Registry::setDword(kUser, key, "Width", static_cast<uint32_t>(screenWidth + 6000)), Registry::Success);
  ASSERT_EQ(Registry::setDword(kUser, key, "Height", 3000), Registry::Success);
  settings.RestoreFormState(form);
  EXPECT_EQ(form.frameGeometry().width() * platform::twipsPerPixelX(), screenWidth);
  EXPECT_EQ(form.frameGeometry().height() * platform::twipsPerPixelY(), 3000);
  // Half the screen less half the form, in twips and with whole divisions, so the rounding agrees
  // with the code under test. A Left outside the screen centres both directions: Top was stored as
  // 150, yet the form is expected in the middle vertically too.
  const int32_t left = screenWidth / 2 - (form.width() * platform::twipsPerPixelX()) / 2;
  const int32_t top = screenHeight / 2 - (form.height() * platform::twipsPerPixelY()) / 2;
  EXPECT_EQ(form.frameGeometry().x(), left / platform::twipsPerPixelX());
  EXPECT_EQ(form.frameGeometry().y(), top / platform::twipsPerPixelY());

  // Nothing stored: the form keeps its size and is centred.
  QWidget fresh;
  fresh.setObjectName("frmNever");
  fresh.resize(100, 80);
  settings.RestoreFormState(fresh);
  EXPECT_EQ(fresh.size(), QSize(100, 80));
  // On a screen 800 pixels wide at 15 twips per pixel this is 12000 / 2 - 1500 / 2 = 5250 twips,
  // or pixel 350.
  EXPECT_EQ(fresh.x(), (screenWidth / 2 - (100 * platform::twipsPerPixelX()) / 2) / platform::twipsPerPixelX());
  EXPECT_FALSE(fs::exists(userHive()) && userValueExists("\\Forms\\frmNever", "Left")) << "restoring writes nothing";
}

}  // namespace
