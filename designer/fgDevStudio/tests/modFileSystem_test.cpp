// The file-system helpers: the Linux path rules, private temporary files, full paths, folders,
// whole-file text and the shell's file operations through the utility server, opening URLs and
// the command line.
#include "shell/modFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "ShellTestSupport.h"
#include "designer_fixture.h"
#include "platform/shellexec.h"
#include "platform/shellfileop.h"
#include "shell/RaisedError.h"

namespace {

namespace fs = std::filesystem;
using shelltest::ShellTest;
namespace fileop = platform::fileop;

// Binary mode keeps the bytes as given. The unnamed stream is destroyed at the end of the
// statement, so the text is on file before the caller's next line, and a file already there is
// replaced.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// ---- Linux path rules ----

TEST(PathRulesTest, RelativeAndBareNamesFollowTheSlash) {
  // Only the forward slash separates folders, so drive letters and backslashes are ordinary
  // characters of a name: "C:\x" counts as relative and bare. The empty path is neither.
  const struct {
    std::string path;
    bool relative, bare;
  } cases[] = {
      {"", false, false},        {"/", false, false},          {"/x/app.fgm", false, false},
      {"a", true, true},         {"Demo.fgm", true, true},     {"sub/app.fgm", true, false},
      {"./app.fgm", true, false}, {"C:", true, true},          {"\\\\srv\\share", true, true},
      {"C:\\x", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modFileSystem::IsRelativePath(c.path), c.relative) << c.path;
    EXPECT_EQ(modFileSystem::IsBareName(c.path), c.bare) << c.path;
  }
}

TEST(PathRulesTest, TheHomeFolderStandsWhereADriveRootStood) {
  // Copied into a string because the setenv calls below may invalidate the pointer getenv
  // returned.
  const std::string saved = std::getenv("HOME") == nullptr ? "" : std::getenv("HOME");
  // With and without the closing slash the result must be the same, so DriveRoot ends in exactly
  // one slash.
  for (const char* home : {"/home/dev", "/home/dev/"}) {
    setenv("HOME", home, 1);
    EXPECT_EQ(modFileSystem::DriveRoot(), "/home/dev/") << home;
    EXPECT_EQ(modFileSystem::DefaultApplicationFolder(), "/home/dev/Fieldgate Apps") << home;
  }
  // With no HOME the folder depends on the account running the test, so only its shape is checked:
  // absolute, longer than the bare root, and closed by a slash.
  unsetenv("HOME");
  const std::string root = modFileSystem::DriveRoot();
  EXPECT_TRUE(root.size() > 1 && root.front() == '/' && root.back() == '/') << "from the user database: " << root;
  setenv("HOME", saved.c_str(), 1);
}

// ---- Temporary files ----

class TempFileTest : public ShellTest {
 protected:
  // The name source and the list of temporary files outlive a single test. Default naming is put
  // back and the list emptied here, so neither a fixed name nor a listed file reaches the next
  // test.
  void TearDown() override {
    modFileSystem::SetTempNameSource({});
    modFileSystem::DeleteTempFiles();
    ShellTest::TearDown();
  }
  // Uses lstat, which does not follow a symbolic link, so the type and permissions are those of
  // the entry itself. The zeroed struct makes a failed call return mode 0, which the callers'
  // checks then reject.
  static mode_t modeOf(const fs::path& path) {
    struct stat facts {};
    EXPECT_EQ(lstat(path.c_str(), &facts), 0) << path;
    return facts.st_mode;
  }
};

TEST_F(TempFileTest, ANewFileIsMadeExclusivelyForTheUserInAPrivateFolder) {
  // An empty folder argument selects the private temporary folder, and the extension is passed
  // without its dot.
  const fs::path page = modFileSystem::GetTempFile("FG", "htm", "");
  const fs::path plain = modFileSystem::GetTempFile("FG", "", "");
  ASSERT_FALSE(page.empty());
  EXPECT_TRUE(S_ISREG(modeOf(page)));
  // The mask drops the file type but keeps the set-user, set-group and sticky bits, so 0600 also
  // proves that none of those is set.
  EXPECT_EQ(modeOf(page) & 07777, 0600u);
  EXPECT_EQ(fs::file_size(page), 0u);
  EXPECT_EQ(page.extension(), ".htm");
  EXPECT_EQ(page.filename().string().rfind("FG", 0), 0u);
  EXPECT_EQ(plain.extension(), ".TMP");
  EXPECT_NE(page.stem(), plain.stem());

  const fs::path folder = page.parent_path();
  EXPECT_EQ(plain.parent_path(), folder);
  EXPECT_TRUE(S_ISDIR(modeOf(folder)));
  EXPECT_EQ(modeOf(folder) & 07777, 0700u);
  // GetTempFolder ends in a slash and parent_path does not, hence the one added before comparing.
  EXPECT_EQ(folder.string() + "/", modFileSystem::GetTempFolder());
  EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
  EXPECT_EQ(fs::path(modFileSystem::GetTempFile("FG", "htm", modFileSystem::GetTempFolder())).parent_path(), folder)
      << "the launch page's call names the folder itself";
}

TEST_F(TempFileTest, APlantedLinkOrFileIsNeverOpenedAndTheNextNameIsTaken) {
  const fs::path victim = scratch_ / "victim.txt";
  writeFile(victim, "precious");
  fs::create_symlink(victim, scratch_ / "FGtaken1.htm");
  // This link's target does not exist. A plain existence test follows the link and would call the
  // name free, and opening it for writing would then create the target; only exclusive creation
  // refuses it.
  fs::create_symlink(scratch_ / "created-through-link", scratch_ / "FGtaken2.htm");
  writeFile(scratch_ / "FGtaken3.htm", "someone else's");
  std::vector<std::string> names = {"taken1", "taken2", "taken3", "fresh"};
  // Each attempt takes the next name, placed between prefix and extension: "FG" + "taken1" +
  // ".htm". The vector must hold a name for every attempt, since front() on an empty vector is
  // undefined; three refusals and one success use up all four.
  modFileSystem::SetTempNameSource([&] {
    const std::string next = names.front();
    names.erase(names.begin());
    return next;
  });
  EXPECT_EQ(modFileSystem::GetTempFile("FG", "htm", scratch_.string()), (scratch_ / "FGfresh.htm").string());
  EXPECT_EQ(shelltest::fileText(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(scratch_ / "FGtaken1.htm"));
  EXPECT_FALSE(fs::exists(scratch_ / "created-through-link"));
  EXPECT_EQ(shelltest::fileText(scratch_ / "FGtaken3.htm"), "someone else's");
}

TEST_F(TempFileTest, WhenNoFileCanBeMadeAnExtensionRaisesAndNoneGivesEmpty) {
  // Every attempt gets the same name. The first call takes FGsame.htm, so the second can never
  // find a free one and has to give up instead of trying for ever.
  modFileSystem::SetTempNameSource([] { return std::string("same"); });
  ASSERT_FALSE(modFileSystem::GetTempFile("FG", "htm", scratch_.string()).empty());
  EXPECT_THROW(modFileSystem::GetTempFile("FG", "htm", scratch_.string()), RaisedError);
  // Default names return here, so that the failures below come from the folder and not from a name
  // already taken.
  modFileSystem::SetTempNameSource({});
  const std::string missing = (scratch_ / "no-such-folder").string();
  EXPECT_THROW(modFileSystem::GetTempFile("FG", "htm", missing), RaisedError);
  EXPECT_EQ(modFileSystem::GetTempFile("FG", "", missing), "");
  EXPECT_EQ(modFileSystem::GetTempFile("../FG", "", ""), "") << "a prefix names no other folder";
}

TEST_F(TempFileTest, DeleteTempFilesRemovesEveryListedFileEvenOnesAlreadyGone) {
  const fs::path first = modFileSystem::GetTempFile("FG", "htm", "");
  const fs::path second = modFileSystem::GetTempFile("FG", "", scratch_.string());
  const fs::path added = scratch_ / "added.log";
  writeFile(added, "x");
  modFileSystem::AddTempFile(added.string());
  // Removed behind the module's back: its entry stays listed, so three deletions are still traced
  // and the missing file must not stop the other two.
  fs::remove(first);
  std::vector<std::string> traced;
  {
    designertest::TraceCapture trace;
    modFileSystem::DeleteTempFiles();
    // Copied out before the capture goes out of scope, because the checks below run after its end.
    traced = trace.texts;
  }
  EXPECT_FALSE(fs::exists(second));
  EXPECT_FALSE(fs::exists(added));
  EXPECT_FALSE(fs::exists(first.parent_path())) << "the private folder goes with its files";
  EXPECT_EQ(traced.size(), 3u);
  EXPECT_EQ(traced.front(), "Deleting temp file : " + first.string());
  // The same path is written again, so an entry left over in the list would delete it in the next
  // call.
  writeFile(added, "y");
  modFileSystem::DeleteTempFiles();
  EXPECT_TRUE(fs::exists(added)) << "the list was emptied";
}

// ---- Paths and folders ----

class FolderTest : public ShellTest {};

TEST_F(FolderTest, FullPathsResolveDotsAgainstTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(scratch_);
  // Read back instead of using scratch_, because the system reports the current folder with
  // symbolic links resolved, and the expected paths must start the same way.
  const std::string here = fs::current_path().string();
  EXPECT_EQ(modFileSystem::GetFullPath(""), "");
  EXPECT_EQ(modFileSystem::GetFullPath("a/../b.fgm"), here + "/b.fgm");
  // A closing slash in the input is kept, whereas a path that ends in ".." comes back without one,
  // as the last case shows.
  EXPECT_EQ(modFileSystem::GetFullPath("sub/"), here + "/sub/");
  EXPECT_EQ(modFileSystem::GetFullPath("/x/./y/../z"), "/x/z");
  EXPECT_EQ(modFileSystem::GetFullPath("x/.."), here);
  fs::current_path(before);
}

TEST_F(FolderTest, CreateFolderMakesOneLevelAndIsFolderEmptyLooksAtFilesOnly) {
  const fs::path folder = scratch_ / "apps";
  EXPECT_TRUE(modFileSystem::CreateFolder(folder.string()));
  EXPECT_FALSE(modFileSystem::CreateFolder(folder.string())) << "exists already";
  EXPECT_FALSE(modFileSystem::CreateFolder((scratch_ / "no" / "parent").string()));
  EXPECT_TRUE(modFileSystem::IsFolderEmpty(folder.string()));
  fs::create_directory(folder / "sub");
  writeFile(folder / "sub" / "deep.htm", "x");
  EXPECT_TRUE(modFileSystem::IsFolderEmpty(folder.string())) << "sub-folders are not looked at";
  writeFile(folder / ".hidden", "x");
  EXPECT_FALSE(modFileSystem::IsFolderEmpty(folder.string() + "/"));
  // A missing folder also counts as empty, so a true answer does not prove that the folder exists.
  EXPECT_TRUE(modFileSystem::IsFolderEmpty((scratch_ / "missing").string()));
}

// A page an editor saves while the designer backs it up: the copy reads what is there to the end
// instead of failing when the file's length changes under it.
TEST_F(FolderTest, ACopyOfAFileRewrittenMeanwhileAlwaysSucceeds) {
  const fs::path source = scratch_ / "Entry.htm";
  const fs::path target = scratch_ / "Entry.copy";
  const std::string longest(70000, 'x');
  writeFile(source, longest);
  // An owner and group mode of 0640, so that the comparison at the end shows the copy taking over
  // the source's permissions.
  fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // Each round truncates the file and writes another length: 0, 7919, 15838 and so on, wrapping
    // at 70000, so that round 9 writes 1271. The copy therefore meets a source that both shrinks
    // and grows.
    for (int i = 0; !stop.load(); ++i) std::ofstream(source, std::ios::trunc) << longest.substr(0, (i * 7919) % 70000);
  });
  int failures = 0;
  for (int i = 0; i < 300; ++i) {
    std::error_code failed;
    modFileSystem::CopyFileContents(source.string(), target.string(), failed);
    if (failed) ++failures;
    // The copied length depends on timing, so only an upper bound can be checked.
    ASSERT_LE(fs::file_size(target), longest.size());
  }
  // The writer loops until it sees this flag, so it must be set before join or the join would
  // never return.
  stop.store(true);
  writer.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  std::error_code failed;
  modFileSystem::CopyFileContents((scratch_ / "missing.htm").string(), target.string(), failed);
  EXPECT_EQ(failed, std::errc::no_such_file_or_directory);
}

TEST_F(FolderTest, FileFactsAndWholeFileTextGoThroughTheUtilityServer) {
  const fs::path file = scratch_ / "page.htm";
  EXPECT_FALSE(modFileSystem::FileExists(file.string()));
  // Two-byte UTF-8 characters and a CR LF pair show that the text comes back byte for byte, with
  // no conversion of encoding or line ends.
  EXPECT_TRUE(modFileSystem::SaveFileText(file.string(), "<p>\xC3\xA9t\xC3\xA9</p>\r\n"));
  EXPECT_TRUE(modFileSystem::FileExists(file.string()));
  EXPECT_FALSE(modFileSystem::FileExists(scratch_.string()));
  EXPECT_TRUE(modFileSystem::DirectoryExists(scratch_.string()));
  EXPECT_FALSE(modFileSystem::DirectoryExists(file.string()));
  std::string text;
  EXPECT_TRUE(modFileSystem::GetFileText(file.string(), text));
  EXPECT_EQ(text, "<p>\xC3\xA9t\xC3\xA9</p>\r\n");
  // A failed read must leave the caller's string as it was, so it is given a recognisable value
  // first.
  text = "unchanged";
  EXPECT_FALSE(modFileSystem::GetFileText((scratch_ / "missing.htm").string(), text));
  EXPECT_EQ(text, "unchanged");
  EXPECT_FALSE(modFileSystem::SaveFileText((scratch_ / "no" / "x.htm").string(), "x"));
  EXPECT_EQ(modFileSystem::GetLongPath(file.string()), file.string());
}

TEST_F(FolderTest, ShellFileOperationsAnswerDoneCancelledOrFailed) {
  const int16_t quiet = fileop::FOF_SILENT | fileop::FOF_NOCONFIRMATION | fileop::FOF_NOERRORUI;
  const fs::path a = scratch_ / "a.htm", b = scratch_ / "b.htm", c = scratch_ / "c.htm";
  writeFile(a, "A");
  writeFile(b, "B");
  EXPECT_EQ(modFileSystem::CopyFiles(0, a.string(), c.string(), "Copying", quiet), 0);
  EXPECT_EQ(shelltest::fileText(c), "A");
  // Without FOF_NOCONFIRMATION the existing target raises a question. Here it ends as declined:
  // the result is 2 and b keeps its text, while the quiet copy above returned 0.
  const int16_t asking = fileop::FOF_SILENT | fileop::FOF_NOERRORUI;
  EXPECT_EQ(modFileSystem::CopyFiles(0, a.string(), b.string(), "Copying", asking), 2) << "b exists: declined";
  EXPECT_EQ(shelltest::fileText(b), "B");
  std::vector<std::string> traced;
  {
    designertest::TraceCapture trace;
    EXPECT_EQ(modFileSystem::FileRename(0, (scratch_ / "gone.htm").string(), c.string(), "Renaming", quiet), 1);
    traced = trace.texts;
  }
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0].rfind("Unknown exception in FileRename: ", 0), 0u);
  EXPECT_EQ(modFileSystem::FileRename(0, c.string(), (scratch_ / "d.htm").string(), "Renaming", quiet), 0);
  EXPECT_TRUE(fs::exists(scratch_ / "d.htm"));
  // Several files travel in one string separated by null characters. The separator is appended as
  // a single char, because a null inside a literal would end the text there.
  std::string both = a.string();
  both += '\0';
  both += b.string();
  modFileSystem::DeleteFiles(0, both, "Deleting", quiet);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_NO_THROW(modFileSystem::DeleteFiles(0, a.string(), "Deleting", quiet));
  std::string text = "x";
  modFileSystem::AppendNulls(text);
  // The explicit length 4 is needed: built from the literal alone, the string would stop at the
  // first null and hold only "x".
  EXPECT_EQ(text, std::string("x\0\0\0", 4));
}

// ---- Opening ----

// The shell's open, recorded.
class OpenUrlTest : public ::testing::Test, public platform::ShellExec::Backend {
 protected:
  void SetUp() override { platform::ShellExec::setBackend(this); }
  // The backend is a plain pointer to this fixture, so it is cleared before the fixture is
  // destroyed.
  void TearDown() override { platform::ShellExec::setBackend(nullptr); }
  int32_t execute(const platform::ShellExec::Request& request) override {
    EXPECT_EQ(request.verb, "open");
    EXPECT_TRUE(request.parameters.empty());
    opened.push_back(request.file);
    return answer;
  }
  std::vector<std::string> opened;
  // An answer of 42 counts as success, while the 31 used in the refusal test makes OpenURL raise.
  int32_t answer = 42;
};

TEST_F(OpenUrlTest, TheSchemeChoosesThePrefix) {
  const struct {
    int32_t scheme;
    std::string url;
  } cases[] = {{0, "/srv/docs/Fieldgat.htm"}, {1, "/srv/a.htm"},     {2, "localhost/cgi-bin"}, {3, "host/f"},
               {4, "host"},                   {5, "dev@example.org"}, {9, "plain"},             {-1, "plain"}};
  for (const auto& c : cases) modFileSystem::OpenURL(c.url, c.scheme);
  EXPECT_EQ(opened, (std::vector<std::string>{"/srv/docs/Fieldgat.htm", "file:///srv/a.htm", "http://localhost/cgi-bin",
                                              "ftp://host/f", "telnet://host", "mailto://dev@example.org", "plain",
                                              "plain"}));
}

TEST_F(OpenUrlTest, ARefusalRaisesTheShellsTextWithTheUrl) {
  answer = 31;
  try {
    modFileSystem::OpenURL("/srv/a.zzz", 1);
    ADD_FAILURE() << "nothing raised";
  } catch (const RaisedError& error) {
    EXPECT_EQ(error.number(), static_cast<int32_t>(0x80040000u));
    EXPECT_EQ(error.description(),
              "There is no application associated with the given filename extension.\r\n[/srv/a.zzz]");
  }
}

// ---- The command line ----

// Runs in a child: writes the arguments it was started with, one a line, to the file named.
TEST(CommandLineChild, DISABLED_WritesItsArguments) {
  // The old entry must be gone afterwards, which shows that the call replaces the vector's
  // contents instead of adding to them.
  std::vector<std::string> arguments{"stale"};
  const int32_t count = modFileSystem::GetCommandLineArgs(arguments);
  std::ofstream out(std::getenv("FG_SHELLTEST_OUT"), std::ios::binary);
  out << count << "\n";
  // The brackets make an empty argument visible as "[]".
  for (const std::string& argument : arguments) out << "[" << argument << "]\n";
}

TEST_F(FolderTest, TheCommandLineGivesTheArgumentsAsStarted) {
  const std::string out = (scratch_ / "args.txt").string();
  const std::string variable = "FG_SHELLTEST_OUT=" + out;
  ASSERT_EQ(shelltest::runChild("CommandLineChild.DISABLED_WritesItsArguments", {variable},
                                {"/home/dev/My Apps/app.fgm", "", "\"quoted\""}),
            0);
  // Arguments arrive exactly as started: the space does not split the path, the empty one is
  // counted, and the quotes stay part of the text.
  EXPECT_EQ(shelltest::fileText(out), "3\n[/home/dev/My Apps/app.fgm]\n[]\n[\"quoted\"]\n");
  // Started again with no arguments, the child overwrites the same file with a count of 0 and no
  // lines, not even the stale one.
  ASSERT_EQ(shelltest::runChild("CommandLineChild.DISABLED_WritesItsArguments", {variable}), 0);
  EXPECT_EQ(shelltest::fileText(out), "0\n");
}

}  // namespace
