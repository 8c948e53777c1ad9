/*
 * Checks that an address can be traced to the file that holds it, and that Module loads, resolves
 * and unloads libraries. The tests use a real fixture library whose path comes from the build, and
 * ask the loader itself whether it is still resident. That last check needs every earlier test to
 * have closed its Module, since one open handle would keep the library loaded.
 */
#include "platform/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using platform::Module;
using platform::moduleFileName;
using platform::moduleFolder;

// Has to be an absolute path in normal form, because the file names found are compared with it as
// plain text.
const std::string kFixture = FG_FIXTURE_MODULE;

int functionInProgram() { return 7; }

// The sizes are compared first; with a tail longer than the text the subtraction would wrap
// around.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// RTLD_NOLOAD gives a handle only when the library is already in the process and never loads it.
// That handle still counts as a reference, so it is closed again; otherwise the check itself would
// keep the library loaded.
bool isLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

TEST(ModuleFileName, AddressInProgramGivesTheProgram) {
  const std::string file = moduleFileName(reinterpret_cast<const void*>(&functionInProgram));
  EXPECT_TRUE(endsWith(file, "/platform_module_module_test")) << file;
  EXPECT_EQ(file.front(), '/');
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(ModuleFileName, AddressInSharedLibraryGivesTheLibraryNotTheProgram) {
  // moduleFolder is defined in the shared library, so its address must lead there and not to the
  // test program that calls it.
  const std::string file = moduleFileName(reinterpret_cast<const void*>(&platform::moduleFolder));
  EXPECT_TRUE(endsWith(file, "/libplatform_module.so")) << file;
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(ModuleFileName, AddressInLoadedModule) {
  Module module;
  ASSERT_TRUE(module.open(kFixture)) << module.error();
  const void* address = module.symbol("fgFixtureAnswer");
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(moduleFileName(address), kFixture);
  EXPECT_EQ(moduleFolder(address), fs::path(kFixture).parent_path().string() + "/");
}

TEST(ModuleFileName, ModuleLoadedByRelativePathGivesFullPath) {
  const fs::path before = fs::current_path();
  fs::current_path(fs::path(kFixture).parent_path());
  Module module;
  const bool opened = module.open("./" + fs::path(kFixture).filename().string());
  // The working folder is set back before the assertion, so a failed load does not leave later
  // tests in the wrong place. It also means that the relative path no longer fits when the name is
  // looked up.
  fs::current_path(before);
  ASSERT_TRUE(opened) << module.error();
  EXPECT_EQ(moduleFileName(module.symbol("fgFixtureTwice")), kFixture);
}

TEST(ModuleFileName, UnknownAddressGivesEmptyAndFolderDot) {
  // Heap memory belongs to no module, so the lookup fails and the folder falls back to "./".
  auto heap = std::make_unique<int>(1);
  EXPECT_EQ(moduleFileName(heap.get()), "");
  EXPECT_EQ(moduleFileName(nullptr), "");
  EXPECT_EQ(moduleFolder(heap.get()), "./");
}

TEST(ModuleFolder, EndsWithSlashAndHoldsTheFile) {
  const void* address = reinterpret_cast<const void*>(&platform::moduleFileName);
  const std::string folder = moduleFolder(address);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(folder + "libplatform_module.so", moduleFileName(address));
}

TEST(Module, SymbolsResolveAndRun) {
  Module module;
  ASSERT_TRUE(module.open(kFixture)) << module.error();
  EXPECT_TRUE(module.isOpen());
  auto answer = reinterpret_cast<int (*)()>(module.symbol("fgFixtureAnswer"));
  auto twice = reinterpret_cast<int (*)(int)>(module.symbol("fgFixtureTwice"));
  ASSERT_NE(answer, nullptr);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(twice(21), 42);
}

TEST(Module, MissingSymbolIsNullWithText) {
  Module module;
  ASSERT_TRUE(module.open(kFixture));
  EXPECT_EQ(module.symbol("fgNoSuchSymbol"), nullptr);
  EXPECT_NE(module.error().find("fgNoSuchSymbol"), std::string::npos) << module.error();
  EXPECT_TRUE(module.isOpen());
}

TEST(Module, OpenFailuresSayWhy) {
  // The process id keeps runs at the same time from sharing the file. It exists but is no library,
  // unlike the first case, where nothing is there.
  const fs::path text = fs::temp_directory_path() / ("fg_module_not_a_library_" + std::to_string(getpid()));
  std::ofstream(text) << "not a shared object\n";
  struct Case {
    std::string path;
    std::string mentions;
  } cases[] = {
      {"/nonexistent/libnothing.so", "libnothing.so"},
      {text.string(), text.filename().string()},
  };
  for (const Case& c : cases) {
    Module module;
    EXPECT_FALSE(module.open(c.path)) << c.path;
    EXPECT_FALSE(module.isOpen());
    EXPECT_NE(module.error().find(c.mentions), std::string::npos) << module.error();
  }
  Module empty;
  // An empty path is refused before dlopen is called, so the text is the module's own.
  EXPECT_FALSE(empty.open(""));
  EXPECT_FALSE(empty.error().empty());
  fs::remove(text);
}

TEST(Module, SymbolOfClosedModuleIsNull) {
  Module module;
  // Nothing has been opened, and symbol() stops at the null handle. Passed on to dlsym, glibc
  // would take null as RTLD_DEFAULT and search the whole process.
  EXPECT_EQ(module.symbol("fgFixtureAnswer"), nullptr);
  EXPECT_FALSE(module.error().empty());
}

TEST(Module, CloseAndDestructorUnload) {
  {
    Module module;
    ASSERT_TRUE(module.open(kFixture));
    EXPECT_TRUE(isLoaded(kFixture));
    module.close();
    EXPECT_FALSE(module.isOpen());
    EXPECT_FALSE(isLoaded(kFixture));
    // Opened again so that the end of the block tests the destructor, after close() was tested
    // above.
    ASSERT_TRUE(module.open(kFixture));
  }
  EXPECT_FALSE(isLoaded(kFixture));
}

TEST(Module, FailedReopenClosesThePreviousLibrary) {
  Module module;
  ASSERT_TRUE(module.open(kFixture));
  // open() closes the old library before it tries the new one, so a failure leaves nothing open.
  EXPECT_FALSE(module.open("/nonexistent/libnothing.so"));
  EXPECT_FALSE(module.isOpen());
  EXPECT_FALSE(isLoaded(kFixture));
}

TEST(Module, MoveHandsOverTheLibrary) {
  Module first;
  ASSERT_TRUE(first.open(kFixture));
  Module second(std::move(first));
  EXPECT_FALSE(first.isOpen());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
  ASSERT_TRUE(second.isOpen());
  EXPECT_NE(second.symbol("fgFixtureAnswer"), nullptr);

  Module third;
  third = std::move(second);
  EXPECT_FALSE(second.isOpen());  // NOLINT(bugprone-use-after-move)
  EXPECT_NE(third.symbol("fgFixtureAnswer"), nullptr);
  // Assigning an empty module closes the library held until now. It was opened once and only moved
  // since, so this unloads it.
  third = Module();
  EXPECT_FALSE(isLoaded(kFixture));
}

}  // namespace
