// FAUtility through its virtual table: names and paths, whole-file text, folder trees, the
// shell's file operation, monikers, strings and registry bases, and the single object.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "UFCInstallInfo.h"
#include "UFCStringRes.h"
#include "UtilityTestSupport.h"

namespace fgautoutility {
namespace {

namespace fs = std::filesystem;

// Calls the utility object through its interface and judges the results by the files, folders and
// strings that really come out. Each test gets its own work folder, and files are written and read
// back as raw bytes without help from the object under test. Most members answer on two levels:
// the HRESULT is S_OK while a VARIANT_BOOL says whether the operation worked, and E_FAIL is kept
// for failed shell operations and monikers. Tests that touch the environment or resource limits
// restore them or run in a child process.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces any former content without newline translation. The stream is closed on return, so the
// next call sees the whole file.
void writeAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class FAUtilityTest : public UtilityServerTest {
 protected:
  void SetUp() override {
    UtilityServerTest::SetUp();
    utility = create<IFAUtility>(CLSID_FAUtility, IID_IFAUtility);
    ASSERT_TRUE(utility);
    work = root_ / "work";
    fs::create_directory(work);
  }
  void releaseObjects() override { utility.reset(); }

  // The member pointer lets one helper serve each method that takes a string and answers with a
  // flag. The start value 99 is neither true (-1) nor false (0), so an unwritten result is caught.
  bool flag(HRESULT (IFAUtility::*member)(BSTR, VARIANT_BOOL*), const std::string& argument) {
    VARIANT_BOOL result = 99;
    EXPECT_EQ((utility.get()->*member)(Bstr(argument), &result), S_OK) << argument;
    EXPECT_TRUE(result == VARIANT_TRUE || result == VARIANT_FALSE);
    return result == VARIANT_TRUE;
  }
  bool deltree(const fs::path& folder) { return flag(&IFAUtility::Deltree, folder.string()); }

  ComPtr<IFAUtility> utility;
  fs::path work;
};

TEST_F(FAUtilityTest, IsValidFileName) {
  // The rules shown: at most 256 characters, not empty, no leading underscore or dot, none of the
  // listed special characters and no accented letters. A colon, a space and a leading digit are
  // accepted.
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"a:b", true},           {std::string(256, 'a'), true}, {std::string(257, 'a'), false}, {"", false},
      {"_page", false},        {".page", false},             {"a|b", false},                 {"9lives.htm", true},
      {"a\"b", false},         {"a*b", false},               {"a/b", false},                 {"a\\b", false},
      {"a?b", false},          {"a<b", false},               {"a>b", false},                 {"Page One.htm", true},
      {"\xC3\xA9t\xC3\xA9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(flag(&IFAUtility::IsValidFileName, c.name), c.valid) << c.name;
}

TEST_F(FAUtilityTest, SplitPathAppendsEachPart) {
  // The extension starts at the last dot of the last part: "file.ext.htm" splits into "file.ext"
  // and ".htm", while the dot in "dir.x\\file" belongs to the folder and gives no extension. Both
  // slashes separate folders.
  const struct {
    std::string path, drive, directory, name, extension;
  } cases[] = {
      {"C:\\dir.x\\file.ext.htm", "C:", "\\dir.x\\", "file.ext", ".htm"},
      {"dir.x\\file", "", "dir.x\\", "file", ""},
      {"/srv/app/page.htm", "", "/srv/app/", "page", ".htm"},
      {"page", "", "", "page", ""},
      {"", "", "", "", ""},
      {"/a/" + std::string(300, 'n') + ".htm", "", "/a/", std::string(300, 'n'), ".htm"},
  };
  for (const auto& c : cases) {
    // New empty strings for each case, because the parts are appended to what the arguments
    // already hold.
    Bstr path(c.path), drive(""), directory(""), name(""), extension("");
    ASSERT_EQ(utility->SplitPath(path.put(), drive.put(), directory.put(), name.put(), extension.put()), S_OK);
    EXPECT_EQ(drive.text(), c.drive) << c.path;
    EXPECT_EQ(directory.text(), c.directory) << c.path;
    EXPECT_EQ(name.text(), c.name) << c.path;
    EXPECT_EQ(extension.text(), c.extension) << c.path;
  }
  Bstr path("C:\\a"), drive("Z"), directory(""), name(""), extension("");
  ASSERT_EQ(utility->SplitPath(path.put(), drive.put(), directory.put(), name.put(), extension.put()), S_OK);
  // The drive "C:" is added behind the "Z" that was there.
  EXPECT_EQ(drive.text(), "ZC:");
}

TEST_F(FAUtilityTest, FileAndFolderExistence) {
  writeAll(work / "f.txt", "x");
  VARIANT_BOOL exists = 99;
  EXPECT_EQ(utility->FileExists((work / "f.txt").c_str(), &exists), S_OK);
  EXPECT_EQ(exists, VARIANT_TRUE);
  EXPECT_EQ(utility->FileExists(work.c_str(), &exists), S_OK);
  // A folder is not a file here, and a null path is answered with false rather than an error.
  EXPECT_EQ(exists, VARIANT_FALSE);
  EXPECT_EQ(utility->FileExists(nullptr, &exists), S_OK);
  EXPECT_EQ(exists, VARIANT_FALSE);
  EXPECT_TRUE(flag(&IFAUtility::DirectoryExists, work.string()));
  EXPECT_FALSE(flag(&IFAUtility::DirectoryExists, (work / "f.txt").string()));
  EXPECT_FALSE(flag(&IFAUtility::DirectoryExists, ""));
}

TEST_F(FAUtilityTest, GetFileTextReadsUpToTheFirstNul) {
  // The length is given because the literal would otherwise end at its NUL: 6 bytes, the NUL and 5
  // more make 12.
  writeAll(work / "nul.htm", std::string("before\0after", 12));
  Bstr text("old");
  VARIANT_BOOL ok = 99;
  ASSERT_EQ(utility->GetFileText(Bstr((work / "nul.htm").string()), text.put(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(text.text(), "before");
  // Missing, a folder, unreadable: false and the text untouched.
  writeAll(work / "locked.htm", "secret");
  ::chmod((work / "locked.htm").c_str(), 0);
  for (const fs::path& path : {work / "missing.htm", work, work / "locked.htm"}) {
    if (path == work / "locked.htm" && ::geteuid() == 0) continue;  // root reads anything
    Bstr kept("kept");
    ASSERT_EQ(utility->GetFileText(Bstr(path.string()), kept.put(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE) << path;
    EXPECT_EQ(kept.text(), "kept") << path;
  }
}

TEST_F(FAUtilityTest, GetFileTextOfAShortReadIsFalse) {
  // A kernel attribute file states a size of a page but delivers a few bytes.
  const fs::path attribute = "/sys/devices/system/cpu/online";
  // With the error code a missing path gives false instead of throwing, and the rest of the
  // condition is then not evaluated. The test needs a file whose stated size exceeds the bytes a
  // read delivers.
  std::error_code error;
  if (!fs::is_regular_file(attribute, error) || fs::file_size(attribute, error) <= readAll(attribute).size())
    GTEST_SKIP() << "no file here whose read falls short of its size";
  Bstr kept("kept");
  VARIANT_BOOL ok = 99;
  ASSERT_EQ(utility->GetFileText(Bstr(attribute.string()), kept.put(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(kept.text(), "kept");
}

TEST_F(FAUtilityTest, SaveFileTextReplacesKeepingTheMode) {
  const fs::path page = work / "page.htm";
  VARIANT_BOOL ok = 99;
  // Saving empty text to a missing file creates it with 0 bytes and counts as success.
  ASSERT_EQ(utility->SaveFileText(Bstr(page.string()), Bstr(""), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_TRUE(fs::exists(page));
  EXPECT_EQ(fs::file_size(page), 0u);
  ::chmod(page.c_str(), 0640);
  // The text goes in as UTF-16 and comes out as UTF-8, each accented letter as the two bytes C3
  // A9; the line ending stays as it is.
  ASSERT_EQ(utility->SaveFileText(Bstr(page.string()), Bstr(u"\u00e9t\u00e9\r\n"), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(readAll(page), "\xC3\xA9t\xC3\xA9\r\n");
  struct stat status {};
  ASSERT_EQ(::stat(page.c_str(), &status), 0);
  // The mask leaves the permission bits without the file type. If the content is replaced by way
  // of a new file, the old mode has to be carried over to it.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  // A folder that does not exist: false.
  ASSERT_EQ(utility->SaveFileText(Bstr((work / "none" / "p.htm").string()), Bstr("x"), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  // Nothing but the page is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1);
}

TEST_F(FAUtilityTest, SaveFileTextOnAFullDiskKeepsTheOldContent) {
  const fs::path page = work / "page.htm";
  writeAll(page, "old content");
  // Empties the stdio buffers before the fork, so the child does not inherit a copy of pending
  // output.
  fflush(nullptr);
  // The limit below holds for the whole process, so it is set in a child and the test run itself
  // keeps writing normally.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The file-size limit stands in for a full disk: writes past 4 bytes fail with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    // By default the signal for an exceeded file size ends the process; with it ignored, the write
    // fails and the method can report that.
    struct rlimit limit {4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    VARIANT_BOOL ok = 99;
    const HRESULT hr = utility->SaveFileText(Bstr(page.string()), Bstr("a much longer new content"), &ok);
    // Leaves without destructors or the fixture's teardown, which belong to the parent. The exit
    // status carries the result: 0 only for S_OK together with false.
    _exit(hr == S_OK && ok == VARIANT_FALSE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the short write was not reported as false";
  // The old 11 bytes must still be there, so the page may not be truncated before the new text is
  // completely written.
  EXPECT_EQ(readAll(page), "old content");
  EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1) << "temporary file left";
}

TEST_F(FAUtilityTest, DeltreeRemovesATreeAndKeepsTheCurrentFolder) {
  // The current folder belongs to the whole process, so a deletion that changed it would misdirect
  // later relative paths.
  const fs::path before = fs::current_path();
  const fs::path tree = work / "tree";
  fs::create_directories(tree / "sub" / "deeper");
  writeAll(tree / "file.htm", "x");
  writeAll(tree / "sub" / "readonly.htm", "x");
  ::chmod((tree / "sub" / "readonly.htm").c_str(), 0444);
  ::chmod((tree / "sub" / "deeper").c_str(), 0555);
  // The read-only modes do not stand in the way: removing an entry needs write permission on the
  // folder holding it, and "deeper" is empty.
  EXPECT_TRUE(deltree(tree));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_FALSE(deltree(work / "missing"));
  EXPECT_EQ(fs::current_path(), before);
  VARIANT_BOOL ok = 99;
  EXPECT_EQ(utility->Deltree(nullptr, &ok), S_OK);
  // A null folder counts as success, unlike the missing one above.
  EXPECT_EQ(ok, VARIANT_TRUE);
}

TEST_F(FAUtilityTest, DeltreeLeavesDotEntriesAndTheFolder) {
  const fs::path tree = work / "tree";
  fs::create_directories(tree / "sub");
  writeAll(tree / ".hidden", "x");
  writeAll(tree / "page.htm", "x");
  // The hidden file is left, so the folder is not empty and cannot go. False therefore does not
  // mean that nothing was deleted: the page and the subfolder are gone.
  EXPECT_FALSE(deltree(tree));
  EXPECT_TRUE(fs::exists(tree / ".hidden"));
  EXPECT_FALSE(fs::exists(tree / "page.htm"));
  EXPECT_FALSE(fs::exists(tree / "sub"));
}

TEST_F(FAUtilityTest, DeltreeNeverFollowsALink) {
  const fs::path outside = work / "outside";
  fs::create_directories(outside / "keep");
  writeAll(outside / "precious.htm", "keep me");
  const fs::path tree = work / "tree";
  fs::create_directories(tree);
  // A link to a folder and one to a file: both must be removed as links, without touching their
  // targets.
  fs::create_directory_symlink(outside, tree / "link");
  fs::create_symlink(outside / "precious.htm", tree / "filelink");
  EXPECT_TRUE(deltree(tree));
  // symlink_status looks at the entry itself, so a link left under this name would not be mistaken
  // for nothing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_EQ(readAll(outside / "precious.htm"), "keep me");
  EXPECT_TRUE(fs::exists(outside / "keep"));
  // A link named as the folder itself is not entered either.
  fs::create_directory_symlink(outside, work / "alias");
  EXPECT_FALSE(deltree(work / "alias"));
  EXPECT_TRUE(fs::exists(outside / "precious.htm"));
}

TEST_F(FAUtilityTest, FileOperationCopiesDeletesAndReportsAbortAndFailure) {
  writeAll(work / "a.htm", "A");
  VARIANT_BOOL done = 99;
  // The shell reads a list of names that ends with an empty one, so two NULs are added, with their
  // length given because the literal alone would count as empty.
  const std::string from = (work / "a.htm").string() + std::string("\0\0", 2);
  const std::string to = (work / "b.htm").string() + std::string("\0\0", 2);
  constexpr int16_t kQuiet = 0x4 | 0x10 | 0x400;  // silent, no confirmation, no error UI
  ASSERT_EQ(utility->FileOperation(0, 2, Bstr(platform::utf8ToUtf16(from)), Bstr(platform::utf8ToUtf16(to)), "",
                                   kQuiet, &done),
            S_OK);
  EXPECT_EQ(done, VARIANT_TRUE);
  EXPECT_EQ(readAll(work / "b.htm"), "A");
  // Copying onto an existing file without the no-confirmation flag: the shell declines, the
  // user "aborted".
  ASSERT_EQ(utility->FileOperation(0, 2, Bstr(platform::utf8ToUtf16(from)), Bstr(platform::utf8ToUtf16(to)), "",
                                   0x4 | 0x400, &done),
            S_OK);
  // S_OK with false is the form of an abort; a real failure is E_FAIL, as checked further down.
  EXPECT_EQ(done, VARIANT_FALSE);
  // A list without its ending is read to the string's end only.
  const std::string unterminated = (work / "b.htm").string();
  ASSERT_EQ(utility->FileOperation(0, 3, Bstr(unterminated), Bstr(""), "", kQuiet, &done), S_OK);
  EXPECT_EQ(done, VARIANT_TRUE);
  EXPECT_FALSE(fs::exists(work / "b.htm"));
  // A failure is E_FAIL without error information.
  SetErrorInfo(0, nullptr);
  // The file was deleted two steps before, so there is nothing to delete. The error object was
  // cleared first, so one found afterwards could only come from this call.
  EXPECT_EQ(utility->FileOperation(0, 3, Bstr((work / "b.htm").string()), Bstr(""), "", kQuiet, &done), E_FAIL);
  EXPECT_FALSE(takeError().present);
}

TEST_F(FAUtilityTest, DeleteWithUndoGoesToTheTrash) {
  const fs::path data = root_ / "data";
  const char* previous = std::getenv("XDG_DATA_HOME");
  // Copied into a string because the pointer from getenv may no longer be good once setenv has
  // changed the variable.
  const std::string saved = previous == nullptr ? "" : previous;
  // Sends the trash to a folder of this test instead of the user's own.
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  writeAll(work / "old.htm", "page");
  VARIANT_BOOL done = 99;
  const std::string from = (work / "old.htm").string() + std::string("\0\0", 2);
  const HRESULT hr = utility->FileOperation(0, 3, Bstr(platform::utf8ToUtf16(from)), Bstr(""), "",
                                            0x4 | 0x10 | 0x40 | 0x400, &done);
  // Restored before the first ASSERT, which would leave the test and let the changed variable
  // reach later ones.
  if (previous == nullptr) {
    unsetenv("XDG_DATA_HOME");
  } else {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  }
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(done, VARIANT_TRUE);
  EXPECT_FALSE(fs::exists(work / "old.htm"));
  // The trash keeps the file under "files" and a record under the same name plus ".trashinfo"
  // under "info".
  EXPECT_EQ(readAll(data / "Trash" / "files" / "old.htm"), "page");
  EXPECT_TRUE(fs::exists(data / "Trash" / "info" / "old.htm.trashinfo"));
}

TEST_F(FAUtilityTest, MonikerPaths) {
  BSTR path = nullptr;
  ASSERT_EQ(utility->GetLongPath(Bstr("/srv/app/model.fgm"), &path), S_OK);
  EXPECT_EQ(take(path), "/srv/app/model.fgm");
  path = nullptr;
  // With a null path no moniker can be made; the result stays null and the error text names the
  // step that failed.
  EXPECT_EQ(utility->GetLongPath(nullptr, &path), E_FAIL);
  EXPECT_EQ(path, nullptr);
  ErrorRecord error = takeError();
  EXPECT_EQ(error.description, "Could not create file moniker");
  EXPECT_EQ(error.guid, IID_IFAUtility);
  EXPECT_EQ(error.source, "");
  ASSERT_EQ(utility->GetRelativePath(Bstr("/srv/app/model.fgm"), Bstr("/srv/app/pages/p.htm"), &path), S_OK);
  // The result is relative to the folder that holds the first file, not to the file itself, so it
  // does not begin with "..".
  EXPECT_EQ(take(path), "pages/p.htm");
  path = nullptr;
  // An absolute and a relative path have no common start, so no relative path can be formed
  // between them.
  EXPECT_EQ(utility->GetRelativePath(Bstr("/srv/app/model.fgm"), Bstr("pages/p.htm"), &path), E_FAIL);
  EXPECT_EQ(takeError().description, "Could not get relative path to file moniker");
}

TEST_F(FAUtilityTest, StringsAndRegistryBases) {
  BSTR text = nullptr;
  // One small and one very large identifier: whatever the string table answers for each, the
  // member has to pass on the same text.
  for (const int32_t id : {1, 999999}) {
    ASSERT_EQ(utility->LoadString(id, &text), S_OK);
    EXPECT_EQ(take(text), UFCStringRes::getAppString(static_cast<uint32_t>(id)));
  }
  BSTR product = nullptr;
  BSTR maker = nullptr;
  ASSERT_EQ(utility->get_RegistryBaseProduct(&product), S_OK);
  ASSERT_EQ(utility->get_RegistryBaseKestrin(&maker), S_OK);
  const std::string base = take(maker);
  EXPECT_EQ(base, UFCInstallInfo::getRegistryBase());
  // The product's base lies directly below the maker's.
  EXPECT_EQ(take(product), base + "\\Fieldgate");
}

TEST_F(FAUtilityTest, OneObjectForEveryCreation) {
  ComPtr<IFAUtility> second = create<IFAUtility>(CLSID_FAUtility, IID_IFAUtility);
  // Comparing the raw pointers shows that a second creation gives the same object with another
  // reference.
  EXPECT_EQ(second.get(), utility.get());
  IUnknown* outer = utility.get();
  ComPtr<IUnknown> asInner;
  // With an outer object given, asking for IUnknown still returns the single object itself; asking
  // for any other interface, as below, is refused as aggregation.
  EXPECT_EQ(CoCreateInstance(CLSID_FAUtility, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(asInner.put())),
            S_OK);
  EXPECT_EQ(static_cast<void*>(asInner.get()), static_cast<void*>(utility.get()));
  ComPtr<IFAUtility> refused;
  EXPECT_EQ(CoCreateInstance(CLSID_FAUtility, outer, CLSCTX_INPROC_SERVER, IID_IFAUtility,
                             reinterpret_cast<void**>(refused.put())),
            CLASS_E_NOAGGREGATION);
  ComPtr<IDispatch> notDispatch;
  // The interface has no late binding, so callers can reach its members only through the virtual
  // table.
  EXPECT_EQ(utility->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(notDispatch.put())), E_NOINTERFACE);
  // A handle that names no window: the member still succeeds.
  EXPECT_EQ(utility->CenterWindow(12345, 0), S_OK);
}

}  // namespace
}  // namespace fgautoutility
