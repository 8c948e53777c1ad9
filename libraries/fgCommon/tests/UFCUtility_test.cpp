/*
 * Checks the two path helpers, fileExists against real entries in a temporary folder and
 * getBaseDirectory on plain text.
 */
#include "UFCUtility.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

TEST(UFCUtility, FileExistsOnlyForRegularFiles) {
  std::string folder = (std::filesystem::temp_directory_path() / "fgwCommon-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so folder holds the real name from here on.
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  std::ofstream(folder + "/model.fgm") << "x";
  std::filesystem::create_symlink(folder + "/model.fgm", folder + "/link.fgm");

  EXPECT_TRUE(UFCUtility::fileExists(folder + "/model.fgm"));
  // A symbolic link is followed, and its target is a regular file.
  EXPECT_TRUE(UFCUtility::fileExists(folder + "/link.fgm"));
  EXPECT_FALSE(UFCUtility::fileExists(folder));
  EXPECT_FALSE(UFCUtility::fileExists(folder + "/missing.fgm"));
  EXPECT_FALSE(UFCUtility::fileExists(""));
  std::filesystem::remove_all(folder);
}

TEST(UFCUtility, BaseDirectoryKeepsTheTrailingSlash) {
  // The result runs up to and including the last slash, so "/srv/apps/" comes back whole; without
  // a slash it is empty and not "./".
  const std::pair<const char*, const char*> cases[] = {
      {"/srv/apps/demo/demo.fgm", "/srv/apps/demo/"},
      {"apps/demo.fgm", "apps/"},
      {"/demo.fgm", "/"},
      {"/srv/apps/", "/srv/apps/"},
      {"demo.fgm", ""},
      {"", ""},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(UFCUtility::getBaseDirectory(path), folder) << path;
}
