/*
 * Checks which URLs the help engine builds and how it hands them on. Most tests replace the opener
 * with one that records URLs; the last restores the default and puts a script named xdg-open on
 * the PATH to see what a real child process receives.
 */
#include "platform/help.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::Help;
using namespace platform::helpcommand;

namespace {

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's name over the X characters, so it needs a modifiable string.
    std::string pattern = (fs::temp_directory_path() / "fghelp-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    file_ = folder_ / "Field gate.htm";
    std::ofstream(file_) << "<html></html>";
    Help::setUrlOpener([this](const std::string& url) {
      urls_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    Help::setUrlOpener({});
    fs::remove_all(folder_);
  }
  // Canonical because the engine resolves links too, and the temporary folder may be reached
  // through one. Only the space in the file name is written encoded, so the folder's own path must
  // need no encoding.
  std::string base() const { return "file://" + fs::canonical(folder_).string() + "/Field%20gate.htm"; }

  fs::path folder_, file_;
  std::vector<std::string> urls_;
};

TEST_F(HelpTest, CommandsOpenTheFileAtTheirAnchor) {
  EXPECT_TRUE(Help::show(file_.string(), HELP_FINDER, 0));
  EXPECT_TRUE(Help::show(file_.string() + ">err", HELP_CONTEXT, 1024));
  // The keyword's "#" must become %23 to stay apart from the one that starts the anchor, and the
  // two bytes of the last letter are encoded singly.
  EXPECT_TRUE(Help::showKeyword(file_.string(), "Dynamo & SQL #1 \xC3\xA9"));
  EXPECT_EQ(urls_, (std::vector<std::string>{base(), base() + "#1024", base() + "#Dynamo%20%26%20SQL%20%231%20%C3%A9"}));
}

TEST_F(HelpTest, QuitOpensNothingAndUnknownCommandsOrFilesAreRefused) {
  EXPECT_TRUE(Help::show(file_.string(), HELP_QUIT, 0));
  EXPECT_FALSE(Help::show(file_.string(), 0x9999, 0));
  EXPECT_FALSE(Help::show((folder_ / "missing.htm").string(), HELP_FINDER, 0));
  EXPECT_FALSE(Help::showKeyword("", "x"));
  EXPECT_TRUE(urls_.empty());
}

TEST_F(HelpTest, AnyUrlGoesToTheOpenerUnchangedAndARefusalIsReported) {
  // Holds both a raw space and a "%20", so encoding or decoding on the way would show.
  EXPECT_TRUE(Help::openUrl("http://localhost/a b?x=1&y=%20"));
  EXPECT_EQ(urls_, (std::vector<std::string>{"http://localhost/a b?x=1&y=%20"}));
  Help::setUrlOpener([](const std::string&) { return false; });
  EXPECT_FALSE(Help::openUrl("/no/opener.htm"));
}

TEST_F(HelpTest, TheDesktopOpenerGetsTheUrlAsOneArgument) {
  Help::setUrlOpener({});
  fs::path bin = folder_ / "bin";
  fs::create_directory(bin);
  fs::path record = folder_ / "opened";
  {
    std::ofstream script(bin / "xdg-open");
    // Records the argument count and the first argument. Writing to a temporary name and then
    // renaming means the waiting loop never sees a half-written file; mv needs its full path
    // because PATH holds only the script's folder.
    script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record.string() << ".tmp' && /bin/mv '" << record.string()
           << ".tmp' '" << record.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // Copied, since the setenv below may invalidate the pointer getenv returned.
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", bin.c_str(), 1);
  bool opened = Help::showKeyword(file_.string(), "a b;$(x)");
  // Restored before the assertion, which leaves the test at once when it fails.
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(opened);
  // The opener does not wait for its child, so the result is polled for up to 20 seconds.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::stringstream text;
  text << std::ifstream(record).rdbuf();
  // The "1" shows that the URL arrived as a single argument.
  EXPECT_EQ(text.str(), "1|" + base() + "#a%20b%3B%24%28x%29");
}

}  // namespace
