/*
 * Checks the texts, help file name and pictures that modResources hands to the designer. The
 * string tests read through LoadResString from the one table that modResources holds, so a load
 * that fails must leave that table usable for the tests that follow. Unknown string and picture
 * numbers are expected to throw ResourceError rather than give a substitute. Temporary files carry
 * the process number in their names, which keeps test programs running side by side apart.
 */
#include "shell/modResources.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <filesystem>
#include <fstream>

#include "designer_fixture.h"
#include "platform/help.h"
#include "platform/qtapplication.h"

namespace fs = std::filesystem;
using modResources::LoadResString;

namespace {

// The table is loaded once from the programs folder and once from the source tree; a bad line in
// either copy would show up as a ResourceError.
TEST(StringTable, TheInstalledTableLoadsWithoutError) {
  EXPECT_NO_THROW(modResources::LoadStringTable(FG_PROGRAMS_DIR "/fgwDevStudioStrings.txt"));
  EXPECT_NO_THROW(modResources::LoadStringTable(FG_SOURCE_DIR "/designer/fgDevStudio/resources/fgwDevStudioStrings.txt"));
}

// Texts sampled from every part of the table, those with escapes, odd spellings and blanks at
// their ends among them.
TEST(StringTable, HoldsTheDesignersTextsExactly) {
  // The comparison is exact, so the blank at the end of 1052 and the line breaks around 2067
  // count. Spellings such as "editted" and "cannotr" are expected as they stand: changing them in
  // the table alone breaks this test.
  const std::pair<int32_t, const char*> samples[] = {
      {1, "Fieldgate Developer Studio"},
      {3, "<DEFAULT>"},
      {8, " (Read-Only)"},
      {1024, "Unknown error occurred."},
      {1030, "The HTML file for this page does not exist.\n\n[%s]\n\nA new file will be created."},
      {1031, "The \"%s\" can not be deleted."},
      {1046, "    - Application name is not valid."},
      {1052, "The interval is not valid. "},
      {2059, "&Details"},
      {2067, "\nFiles in the application folder have been modified.  If you\ndo not save the application, these "
             "changes will be lost.\n"},
      {2071, "Are you sure you want to delete \"%s\"?"},
      {2073, "Can't open [%s]\nThe file is currently being editted."},
      {2075, " Condition"},
      {3011, "This page has some links defined below the default link.  The pages associated with these links "
             "cannotr be reached."},
      {3017, "The report %s does not exist."},
      {4004, "DMS:"},
      {4500, "CF_FGW"},
      {5000, "All Files (*.*)|*.*|||"},
      {5433, "Sets %s as the entry page"},
      {5608, "NewDynamo"},
      {6003, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
      {6105, " Next &gt; "},
  };
  for (const auto& [id, text] : samples) EXPECT_EQ(LoadResString(id), text) << "string " << id;
}

TEST(StringTable, RichTextTemplateKeepsItsBackslashesAndTenPlaceholders) {
  const std::string summary = LoadResString(2060);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check. The backslashes must survive loading: if "\tab" were read as an escape, it would turn
  // into a tab character followed by "ab".
  EXPECT_EQ(summary.rfind("{Click Finish to create a Dynamo with the following attributes: \\par \\par Name: \\tab", 0), 0u);
  EXPECT_EQ(summary.back(), '}');
  size_t placeholders = 0;
  // Each search resumes two characters further on, the length of "%s", so no placeholder is
  // counted twice.
  for (size_t at = summary.find("%s"); at != std::string::npos; at = summary.find("%s", at + 2)) ++placeholders;
  EXPECT_EQ(placeholders, 10u);
}

TEST(StringTable, AMissingStringFailsBackToTheCaller) {
  EXPECT_THROW(LoadResString(9999), modResources::ResourceError);
  EXPECT_THROW(LoadResString(-1), modResources::ResourceError);
}

TEST(StringTable, AnUnreadableTableFailsAndKeepsTheOneLoaded) {
  const fs::path broken = fs::temp_directory_path() / ("fgdevstudio-strings-" + std::to_string(getpid()) + ".txt");
  // The first line is valid and gives string 1 the text "fine"; the second has no number and tab.
  // A loader that stored lines as it read them would leave "fine" behind, which the last check of
  // string 1 would reveal.
  std::ofstream(broken) << "1\tfine\nnot a line\n";
  EXPECT_THROW(modResources::LoadStringTable(broken.string()), modResources::ResourceError);
  EXPECT_THROW(modResources::LoadStringTable((broken.string() + ".missing")), modResources::ResourceError);
  fs::remove(broken);
  EXPECT_EQ(LoadResString(1), "Fieldgate Developer Studio");
}

TEST(StringTable, TheProgramsFolderHoldsTheTable) {
  // The default path is beside the running program; the table is installed beside the designer.
  EXPECT_EQ(fs::path(modResources::DefaultStringTablePath()).filename(), "fgwDevStudioStrings.txt");
  EXPECT_TRUE(fs::exists(fs::path(FG_DEVSTUDIO_PROGRAM).parent_path() / "fgwDevStudioStrings.txt"));
}

// The help file of string 7 is an HTML file that the help engine opens at a keyword's anchor.
TEST(StringTable, TheHelpFileOpensAtAKeyword) {
  const fs::path folder = fs::temp_directory_path() / ("fgdevstudio-help-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path helpFile = folder / LoadResString(7);
  std::ofstream(helpFile) << "<html><body><a name=\"RunDynamo\"></a></body></html>";
  std::vector<std::string> urls;
  // The opener only records the address and reports success, so no browser starts. It refers to
  // the local urls vector and must be taken out again before the test ends.
  platform::Help::setUrlOpener([&](const std::string& url) {
    urls.push_back(url);
    return true;
  });
  EXPECT_TRUE(platform::Help::showKeyword(helpFile.string(), "RunDynamo"));
  platform::Help::setUrlOpener({});
  fs::remove_all(folder);
  ASSERT_EQ(urls.size(), 1u);
  // The folder is already deleted here, and weakly_canonical accepts a path that no longer exists
  // where canonical would fail. It also resolves links in the temporary folder's path.
  EXPECT_EQ(urls[0], "file://" + fs::weakly_canonical(helpFile).string() + "#RunDynamo");
}

// The error dialog's pictures: the colour at a point that only the right drawing has there.
TEST(ResourceIcons, DrawsTheThreeMessagePictures) {
  // The colour tests are ranges, not exact values, so small differences in drawing do not fail
  // them. The coordinates hold only for the 32 pixel size loaded below.
  struct Probe {
    int32_t id;
    int x, y;
    bool (*matches)(QColor);
  };
  const Probe probes[] = {
      {145, 16, 4, [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }},     // red disc
      {145, 16, 16, [](QColor c) { return c.red() > 220 && c.green() > 220 && c.blue() > 220; }},  // white cross
      {144, 8, 26, [](QColor c) { return c.red() > 220 && c.green() > 180 && c.blue() < 60; }},    // yellow
      {144, 16, 16, [](QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }},     // the mark
      {142, 16, 15, [](QColor c) { return c.blue() > 150 && c.red() < 80; }},                       // blue i
      {142, 26, 6, [](QColor c) { return c.red() > 220 && c.green() > 220 && c.blue() > 220; }},   // bubble
  };
  for (const Probe& probe : probes) {
    const QImage image = modResources::LoadResIcon(probe.id, 32).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_TRUE(probe.matches(image.pixelColor(probe.x, probe.y)))
        << probe.id << " at " << probe.x << "," << probe.y << ": " << image.pixelColor(probe.x, probe.y).name().toStdString();
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << probe.id << ": the corner stays transparent";
  }
  // The sheet puts the three pictures side by side at x = 0, 48 and 96 and is saved for a person
  // to look at; no check compares it.
  QImage sheet(3 * 48, 48, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  {
    // The painter lives in its own block so that it has finished with the image before the image
    // is saved.
    QPainter paint(&sheet);
    int x = 0;
    for (int32_t id : {145, 144, 142}) {
      paint.drawPixmap(x, 0, modResources::LoadResIcon(id, 48));
      x += 48;
    }
  }
  sheet.save(QString::fromStdString(platform::test::artifactFolder() + "/designer_message_icons.png"));
  // 143 lies between two valid numbers, so this also shows that no neighbouring picture is given
  // in its place.
  EXPECT_THROW(modResources::LoadResIcon(143, 32), modResources::ResourceError);
}

}  // namespace
