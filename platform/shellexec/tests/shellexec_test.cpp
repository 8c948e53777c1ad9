/*
 * Checks the execute call by really starting programs. Each fixture test has its own registry
 * folder, and a PATH holding a single script that writes down its working folder and arguments. A
 * test sets up associations, executes a request, then waits for the script's record and compares
 * its lines. The backend and parameter-splitting tests need none of this and run without the
 * fixture.
 */
#include "platform/shellexec.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/registry.h"

namespace fs = std::filesystem;
using platform::Registry;
using platform::ShellExec;

namespace {

// A scratch registry and a PATH of the test's own: the opener and the programs found are the
// test's, whatever the machine has.
class ShellExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fg-shellexec-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so the string is read only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "registry");
    fs::create_directories(root_ / "bin");
    setenv("FIELDGATE_REGISTRY_DIR", (root_ / "registry").c_str(), 1);
    // Copied into a string before PATH is changed, since the pointer from getenv may not outlast
    // the setenv.
    oldPath_ = getenv("PATH") ? getenv("PATH") : "";
    // With this folder as the whole PATH no xdg-open is found, so tests can rely on NoAssociation
    // until they put one there.
    setenv("PATH", (root_ / "bin").c_str(), 1);
    recorder_ = writeRecorder(root_ / "bin" / "fg-recorder");
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    unsetenv("FIELDGATE_REGISTRY_DIR");
    std::error_code ignored;
    // The error_code form does not throw, so a failed clean-up does not fail the test.
    fs::remove_all(root_, ignored);
  }

  // A program that writes its working folder and arguments, one a line, to the next record file.
  fs::path writeRecorder(const fs::path& where) {
    std::ofstream script(where);
    // The record is written to out.tmp and then renamed to out, so recorded never reads half a
    // file. mv needs its full path because the script inherits the test's PATH.
    script << "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" << (root_ / "out.tmp").string()
           << "\"\n/bin/mv \"" << (root_ / "out.tmp").string() << "\" \"" << (root_ / "out").string() << "\"\n";
    // Closed before use: the text must be flushed, and Linux refuses to run a file that is still
    // open for writing.
    script.close();
    fs::permissions(where, fs::perms::owner_all);
    return where;
  }

  // The recorder's lines (folder first), waited for with a deadline.
  std::vector<std::string> recorded() {
    // execute returns once the program has started, not when it has finished, so the record may
    // come later. After ten seconds without one the result is empty and the caller's comparison
    // fails.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(root_ / "out") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(root_ / "out");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Writes both steps of the look-up: ".htm" names the class "fgtest.htm", and that class's
  // "shell\edit\command" key holds the command.
  void associate(const std::string& extension, const std::string& verb, const std::string& command) {
    ASSERT_EQ(Registry::setString(Registry::Hive::ClassesRoot, extension, "", "fgtest" + extension), Registry::Success);
    ASSERT_EQ(Registry::setString(Registry::Hive::ClassesRoot, "fgtest" + extension + "\\shell\\" + verb + "\\command", "",
                                  command),
              Registry::Success);
  }

  fs::path file(const std::string& name) {
    // An ofstream creates the file without execute permission, so "open" does not run it as a
    // program.
    std::ofstream(root_ / name) << "x";
    return root_ / name;
  }

  fs::path root_;
  fs::path recorder_;
  std::string oldPath_;
};

// Leaves the directory empty, so the program runs in the test's own working folder; tests using
// this default skip the record's first line.
ShellExec::Request request(std::string verb, std::string file, std::vector<std::string> parameters = {}) {
  ShellExec::Request r;
  r.verb = std::move(verb);
  r.file = std::move(file);
  r.parameters = std::move(parameters);
  return r;
}

}  // namespace

TEST_F(ShellExecTest, AProgramRunsWithItsArgumentsAsGivenAndNoShellReadsThem) {
  // Each of these would change if a shell read it: by word splitting, command substitution, a
  // second command, quote removal or file name expansion.
  std::vector<std::string> parameters{"a b", "$(touch pwned)", "x; rm -rf /", "\"q\"", "*"};
  ShellExec::Request r = request("open", recorder_.string(), parameters);
  r.directory = root_.string();
  ASSERT_GT(ShellExec::execute(r), 32);
  // Six lines are expected: the working folder, then the five parameters.
  std::vector<std::string> expected{root_.string()};
  expected.insert(expected.end(), parameters.begin(), parameters.end());
  EXPECT_EQ(recorded(), expected);
  // The program ran in root_, so a substituted touch would have left its file exactly here.
  EXPECT_FALSE(fs::exists(root_ / "pwned"));
}

TEST_F(ShellExecTest, ABareProgramNameIsFoundOnThePath) {
  // The empty verb also covers the default, which is "open".
  ASSERT_GT(ShellExec::execute(request("", "fg-recorder", {"one"})), 32);
  std::vector<std::string> lines = recorded();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "one");
}

TEST_F(ShellExecTest, EditRunsTheClassesEditCommandWithTheFile) {
  // The quotes around %1 are removed when the command is split, and the file name is filled in
  // afterwards. Its blank therefore stays inside one argument, giving three lines with the folder.
  associate(".htm", "edit", "\"" + recorder_.string() + "\" --edit \"%1\"");
  fs::path page = file("Entry Page.htm");
  ASSERT_GT(ShellExec::execute(request("edit", page.string())), 32);
  std::vector<std::string> lines = recorded();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "--edit");
  EXPECT_EQ(lines[2], page.string());
}

TEST_F(ShellExecTest, ACommandWithoutAPlaceForTheFileGetsItLast) {
  associate(".txt", "open", recorder_.string());
  fs::path notes = file("notes.txt");
  ASSERT_GT(ShellExec::execute(request("open", notes.string())), 32);
  std::vector<std::string> lines = recorded();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], notes.string());
}

TEST_F(ShellExecTest, AUrlGoesToItsSchemesCommandOrTheDesktopsOpener) {
  // The scratch registry has no http class and the PATH no opener, so there is nowhere to send the
  // URL yet.
  ASSERT_EQ(ShellExec::execute(request("open", "http://127.0.0.1:8080/x?a=1&b=2")), ShellExec::NoAssociation);
  // The copy keeps the execute permission, and the script holds the record's full path, so under
  // its new name it still writes where recorded looks.
  fs::copy_file(recorder_, root_ / "bin" / "xdg-open");
  ASSERT_GT(ShellExec::execute(request("open", "http://127.0.0.1:8080/x?a=1&b=2")), 32);
  std::vector<std::string> lines = recorded();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "http://127.0.0.1:8080/x?a=1&b=2");
}

TEST_F(ShellExecTest, FailuresAnswerTheSystemsCodes) {
  // Both files exist but have no association, so their cases get past the file check and fail on
  // the missing command or opener.
  fs::path page = file("page.htm");
  fs::path plain = file("plain.fgq");
  struct Case {
    std::string verb;
    std::string file;
    int32_t code;
  } cases[] = {
      {"open", (root_ / "missing.htm").string(), ShellExec::FileNotFound},
      {"open", (root_ / "no-folder" / "missing.htm").string(), ShellExec::PathNotFound},
      {"open", "fg-no-such-program", ShellExec::FileNotFound},
      {"edit", page.string(), ShellExec::NoAssociation},
      {"open", plain.string(), ShellExec::NoAssociation},  // no class and no desktop opener
      {"print", page.string(), ShellExec::NoAssociation},
      {"open", "", ShellExec::FileNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellExec::execute(request(c.verb, c.file)), c.code) << c.verb << " " << c.file;
  }
}

TEST_F(ShellExecTest, AnAssociationWhoseProgramIsMissingSaysFileNotFound) {
  // The association itself is found, and a program given with a slash is not searched for. The
  // code therefore comes from the failed spawn, not from the look-up.
  associate(".htm", "edit", "/nonexistent/editor \"%1\"");
  EXPECT_EQ(ShellExec::execute(request("edit", file("a.htm").string())), ShellExec::FileNotFound);
}

TEST(ShellExecBackend, RequestsGoToTheBackendWhileOneIsSet) {
  struct Recorder : ShellExec::Backend {
    int32_t execute(const ShellExec::Request& r) override {
      seen.push_back(r.verb + " " + r.file);
      // A failure code shows that the backend's answer is passed back unchanged.
      return 31;
    }
    std::vector<std::string> seen;
  } recorder;
  ShellExec::setBackend(&recorder);
  EXPECT_EQ(ShellExec::execute(request("edit", "/x/y.htm")), 31);
  // The backend is a local object, so it is taken out before it goes; otherwise the shared pointer
  // would outlive it.
  ShellExec::setBackend(nullptr);
  EXPECT_EQ(recorder.seen, std::vector<std::string>{"edit /x/y.htm"});
  // With no backend set, the real file check answers again: the parent folder is missing, hence
  // PathNotFound and not FileNotFound.
  EXPECT_EQ(ShellExec::execute(request("open", "/nonexistent-folder/f")), ShellExec::PathNotFound);
}

TEST(ShellExecParameters, SplitAsTheSystemsProgramsReadTheirCommandLine) {
  // C++ escaping doubles the backslashes here. The case expecting "a\b c" is really a, two
  // backslashes, then a quoted "b c": the pair yields one backslash and the quote opens a group
  // that keeps the blank. In "a\b" no quote follows, so the backslash is plain text.
  struct Case {
    std::string text;
    std::vector<std::string> arguments;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"\"C:/My Files/page.htm\" /nosplash", {"C:/My Files/page.htm", "/nosplash"}},
      {"\"\"", {""}},
      {"a\"b c\"d", {"ab cd"}},
      {"\\\"x\\\"", {"\"x\""}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\b", {"a\\b"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"unclosed arg", {"unclosed arg"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellExec::splitParameters(c.text), c.arguments) << c.text;
  }
}
