#pragma once
// Shared pieces of the DMS tests: the process's Windows folder with the maker's ini file, SQLite
// database files in it, and a handler that keeps what it is told.
#include <sqlite3.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ICOErrorHandler.h"
#include "UCOStringUtils.h"
#include "UFCStringRes.h"
#include "platform/qorvat.h"

namespace dmstest {

// One folder per process: the DMS environment reads its location once.
class Folder {
 public:
  static const std::string& path() {
    static Folder folder;
    return folder.path_;
  }

 private:
  Folder() {
    char pattern[] = "/tmp/fgwdms-test-XXXXXX";
    path_ = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    setenv("FIELDGATE_WINDOWS_DIR", path_.c_str(), 1);
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string path_;
};

inline void setIniTime(long seconds) {
  const std::string file = Folder::path() + "/KESTRIN.INI";
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// Writes the maker's ini file and gives it a modification time of its own, so that every
// write is seen as a change however fast the writes follow each other.
inline void writeIni(const std::string& text) {
  static long stamp = 1000000000;
  const std::string file = Folder::path() + "/KESTRIN.INI";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  setIniTime(++stamp);
}

// A fresh SQLite database file in the folder, made by the statements given.
inline std::string makeDatabase(const std::string& file, const std::string& statements) {
  const std::string path = Folder::path() + "/" + file;
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  char* error = nullptr;
  // Fixtures need no durability; syncing them only slows the tests down.
  const std::string all = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; " + statements;
  if (sqlite3_exec(db, all.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error != nullptr ? error : "?";
    sqlite3_free(error);
    sqlite3_close(db);
    throw std::runtime_error("fixture: " + why);
  }
  sqlite3_close(db);
  return path;
}

struct Note {
  std::string text;
  ICOErrorHandler::Severity severity;
};

class Collector : public ICOErrorHandler {
 public:
  bool notify(const char* message, Severity severity, ICOErrorContext*) override {
    notes.push_back({message, severity});
    return true;
  }
  std::string texts() const {
    std::string all;
    for (const Note& n : notes) all += n.text + "|";
    return all;
  }
  std::vector<Note> notes;
};

// The text a numbered message gives with its arguments.
inline std::string message(unsigned int id, ...) {
  std::string out;
  va_list args;
  va_start(args, id);
  UCOStringUtils::vsprintf(out, UFCStringRes::getAppString(id).c_str(), args);
  va_end(args);
  return out;
}

inline std::vector<std::string> traceOf(platform::qorvat::Call call) {
  std::vector<std::string> out;
  for (const auto& record : platform::qorvat::trace()) {
    if (record.call == call) out.push_back(record.arguments);
  }
  return out;
}

inline int liveDatabases() { return platform::qorvat::liveCounts().databases; }

}  // namespace dmstest
