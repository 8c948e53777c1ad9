#pragma once
// The ODBC configuration of one test program: a scratch folder with the machine's odbcinst.ini
// and odbc.ini (ODBCSYSINI) and the user's own odbc.ini (ODBCINI) beside them, and the Windows
// folder (FIELDGATE_WINDOWS_DIR) for the DMS configuration. The driver manager keeps the folder
// it saw first for the life of the process, so it is made before any test runs; the tests write
// its files. Include in one source of a program.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace odbcscratch {

class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/fgdevstudio-odbc.XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
    setenv("ODBCSYSINI", path_.c_str(), 1);
    setenv("ODBCINI", file("user-odbc.ini").c_str(), 1);
    setenv("FIELDGATE_WINDOWS_DIR", path_.c_str(), 1);
    // The drivers stay loaded, so that the leak checker can still name their code at exit.
    write("odbcinst.ini",
          "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
          "DontDLClose=1\n\n[PostgreSQL Unicode]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\nDontDLClose=1\n");
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + name);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void remove(const std::string& name) const { std::filesystem::remove(file(name)); }

 private:
  std::string path_;
};

inline Folder& folder() {
  static Folder scratch;
  return scratch;
}

// Made while the program starts, before the first test reaches the driver manager.
inline const bool made = (folder(), true);

}  // namespace odbcscratch

// The drivers' own code keeps no frame pointers: only the slow unwinder sees whose a leak is.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
// The SQLite driver keeps a few allocations of its own for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsqlite3odbc.so\nleak:libsqlite3.so\n"; }
