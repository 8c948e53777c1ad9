/*
 * Hands out temporary files and remembers their names, so that cleanUp() can delete them. The
 * single instance picks its base folder when it is first asked for, and createTempDir() makes a
 * private folder there on demand. createFile() registers what it creates, while a file from
 * getTempFileName() is left to the caller to register or delete. No method takes a lock, so
 * callers on several threads have to take turns.
 */
#include "TFileManager.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "ExGeneric.h"
#include "SFDir.h"
#include "SFFile.h"
#include "SFRaise.h"

namespace {

constexpr const char* kSource = "tfilemanager";

bool usable(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return false;
  return !(S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) != 0);
}

// A folder this process made for itself: a real folder (no link), owned by this user.
bool ownFolder(const std::string& folder) {
  struct stat st {};
  return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

std::string uniqueFile(const std::string& folder) {
  std::string name = folder + "/tbnXXXXXX.TMP";
  // The 4 is the length of ".TMP", which mkstemps keeps while it replaces the six X's before it.
  // The file is created along with the name, so nobody else can take that name in between.
  int fd = mkstemps(name.data(), 4);
  if (fd < 0) return "";
  ::close(fd);
  return name;
}

}  // namespace

TFileManager* TFileManager::instance() {
  static TFileManager* manager = new TFileManager;
  return manager;
}

TFileManager::TFileManager() {
  const char* chosen = nullptr;
  // The first variable that is set wins, even when it is empty: with TMP empty and TEMP=/x the
  // base becomes /tmp, not /x.
  for (const char* name : {"TMP", "TEMP", "tmp", "temp"})
    if ((chosen = std::getenv(name))) break;
  if (!chosen) chosen = std::getenv("TMPDIR");
  baseDir = chosen && *chosen ? chosen : "/tmp";
  if (!usable(baseDir)) baseDir = "./";
  if (!usable(baseDir)) sfraise::file(sfraise::systemText(), 0, kSource, 94);
}

TFileManager::~TFileManager() = default;

std::string TFileManager::createTempDir() {
  // The remembered folder is checked on each call, since it may have been removed or replaced in
  // the meantime.
  if (!tempDir.empty() && ownFolder(tempDir)) return tempDir;
  std::string base = baseDir;
  SFDir::stripTrailingSeparators(base, "/");
  // A fresh folder of an unpredictable name, for this user only: an existing one is never used.
  std::string folder = base + "tbn" + std::to_string(getpid()) + "XXXXXX";
  if (!mkdtemp(folder.data())) sfraise::file(sfraise::systemText(), 0, kSource, 282);
  tempDir = folder;
  return tempDir;
}

std::string TFileManager::createFile(const char* prefix) {
  if (!prefix) {
    std::string name = uniqueFile(baseDir == "./" ? "." : baseDir);
    if (!name.empty()) registerFile(name.c_str());
    return name;
  }
  // The name stays inside the process's folder.
  if (std::string(prefix).find('/') != std::string::npos) return "";
  std::string folder = createTempDir() + "/";
  SFFile file;
  std::string name = folder + prefix + ".TMP";
  bool made = name.size() < PATH_MAX && file.open(name.c_str(), SFFile::createNew, false, false);
  // The plain name is tried first, then numbered ones. With counter at 7, the prefix "log" tries
  // log.TMP, log7.TMP, log8.TMP and so on. All prefixes share the counter and it never goes back,
  // so from 12000 on only the plain name is left.
  while (!made && counter < 12000) {
    name = folder + prefix + std::to_string(counter++) + ".TMP";
    made = name.size() < PATH_MAX && file.open(name.c_str(), SFFile::createNew, false, false);
  }
  if (!made) return "";
  file.close();
  registerFile(name.c_str());
  return name;
}

std::string TFileManager::getTempFileName() { return uniqueFile(createTempDir()); }

bool TFileManager::registerFile(const char* name) {
  files.push_back(name ? name : "");
  return true;
}

bool TFileManager::unregisterFile(const char* name) {
  auto found = std::find(files.begin(), files.end(), std::string(name ? name : ""));
  if (found != files.end()) files.erase(found);
  return true;
}

bool TFileManager::deleteFile(const char* name) {
  // A failure is raised before the name is unregistered, so the file stays listed.
  if (!SFFile::deleteFile(name)) sfraise::file(sfraise::systemText(), 0, kSource, 172);
  unregisterFile(name);
  return true;
}

void TFileManager::cleanUp() {
  // deleteFile() takes names out of files, so the loop has to run over a copy.
  std::vector<std::string> registered = files;
  for (const std::string& name : registered) {
    try {
      deleteFile(name.c_str());
    } catch (ExGeneric* e) {
      sfraise::stop(e, kSource, 221, "TFileManager::cleanUp");
    } catch (...) {
      sfraise::generic("TFileManager::cleanUp (Fatal Error)", 0, kSource, 225);
    }
  }
  files.clear();
  if (!tempDir.empty()) SFDir::removeDir(tempDir.c_str());
}
