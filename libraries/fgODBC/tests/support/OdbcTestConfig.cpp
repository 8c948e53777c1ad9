#include "OdbcTestConfig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {
constexpr const char kDriverFolder[] = "/usr/lib/x86_64-linux-gnu/odbc";
}

#if defined(__SANITIZE_THREAD__)
// unixODBC finds its ini files through static buffers that every connect rewrites, unlocked,
// with the same path. Programs that connect from several threads at once (every user of this
// configuration) would otherwise stop at that race of the driver manager's own.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libodbcinst.so.2\n"
         "race:libodbc.so.2\n";
}
#endif

OdbcTestConfig::OdbcTestConfig() {
  char pattern[] = "/tmp/fgodbc.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
  setenv("ODBCSYSINI", folder_.c_str(), 1);
  setenv("ODBCINI", path("odbc.ini").c_str(), 1);
  std::ofstream drivers(path("odbcinst.ini"));
  // Drivers stay loaded, so that the leak checker can still name their code at exit.
  drivers << "[SQLite3]\nDriver=" << kDriverFolder << "/libsqlite3odbc.so\nDontDLClose=1\n\n"
          << "[PostgreSQL]\nDriver=" << kDriverFolder << "/psqlodbca.so\nDontDLClose=1\n";
  write();
}

OdbcTestConfig::~OdbcTestConfig() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void OdbcTestConfig::addSqliteSource(const std::string& name, const std::string& fileName,
                                     int lockWaitMilliseconds) {
  sources_.push_back("[" + name + "]\nDriver=SQLite3\nDatabase=" + path(fileName) +
                     "\nTimeout=" + std::to_string(lockWaitMilliseconds) + "\n");
  write();
}

void OdbcTestConfig::addPostgresSource(const std::string& name, const std::string& socketFolder,
                                       const std::string& database) {
  sources_.push_back("[" + name + "]\nDriver=PostgreSQL\nServername=" + socketFolder +
                     "\nPort=5432\nDatabase=" + database + "\n");
  write();
}

void OdbcTestConfig::write() const {
  std::ofstream sources(path("odbc.ini"), std::ios::trunc);
  for (const auto& source : sources_) sources << source << "\n";
  if (!sources) throw std::runtime_error("cannot write odbc.ini");
}

// The drivers' own code keeps no frame pointers: only the slow unwinder sees whose a leak is.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

// The ODBC drivers keep a few allocations of their own for the life of the process (the SQLite
// driver's per-connection settings); they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libsqlite3odbc.so\nleak:libsqlite3.so\nleak:psqlodbca.so\n";
}
