// Paths cut into folders, base name and extension by the utility server; paths here have no drive.
#include "shell/clsPath.h"

#include "ShellTestSupport.h"

namespace {

// A path is cut after its last slash and before the last dot of what follows, and each reader
// joins the pieces again. The pieces keep their slash and dot, so joining them needs no separator
// and gives back the exact input. A dot in a folder name, as in /a.b/c, starts no extension.
TEST(PathTest, APathIsCutIntoItsPartsAndJoinedBackWhole) {
  const struct {
    std::string path, directory, name, extension;
  } cases[] = {
      {"/apps/demo/Entry.htm", "/apps/demo/", "Entry", ".htm"},
      {"Entry", "", "Entry", ""},
      {"/apps/", "/apps/", "", ""},
      {"/a.b/c", "/a.b/", "c", ""},
      {"sub/app.model.fgm", "sub/", "app.model", ".fgm"},
      {"a:b.fgm", "", "a:b", ".fgm"},   // a colon names no drive here
      {"c:/x/y.z", "c:/x/", "y", ".z"},
  };
  for (const auto& c : cases) {
    clsPath path;
    path.Value(c.path);
    EXPECT_EQ(path.Drive, "") << c.path;
    EXPECT_EQ(path.DirectoryWithoutDrive, c.directory) << c.path;
    EXPECT_EQ(path.FileNameWithoutExtension, c.name) << c.path;
    EXPECT_EQ(path.Extension, c.extension) << c.path;
    EXPECT_EQ(path.Directory(), c.directory) << c.path;
    EXPECT_EQ(path.FileName(), c.name + c.extension) << c.path;
    EXPECT_EQ(path.FilePathWithoutExtension(), c.directory + c.name) << c.path;
    EXPECT_EQ(path.Value(), c.path) << c.path;
  }
}

TEST(PathTest, EachPartCanBeSetOnItsOwnAndANewValueStartsAfresh) {
  clsPath path;
  path.Value("/apps/demo/Entry.htm");
  // The parts are plain members read when the path is joined, so the dot must be given with the
  // extension.
  path.Extension = ".bak";
  path.FileNameWithoutExtension = "Entry~";
  EXPECT_EQ(path.Value(), "/apps/demo/Entry~.bak");
  // Assigning a path replaces every part; otherwise .bak and the old folder would cling to
  // "Other".
  path.Value("Other");
  EXPECT_EQ(path.Directory(), "");
  EXPECT_EQ(path.Extension, "");
  EXPECT_EQ(path.Value(), "Other");
}

}  // namespace
