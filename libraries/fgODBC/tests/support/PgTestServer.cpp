/*
 * Runs a PostgreSQL test server through a shell script, which gets a command (start, stop or psql)
 * and the temporary folder. start makes that folder and the other calls work on it, so it comes
 * first; stop, which the destructor also runs, ends the server and deletes the folder. SQL goes
 * through the script as well, while pause and resume signal the postmaster process directly.
 */
#include "PgTestServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// A quote inside the text closes the string, adds an escaped quote and opens a new string: it's
// becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string result = "'";
  for (const char c : text) {
    if (c == '\'') {
      result += "'\\''";
    } else {
      result += c;
    }
  }
  return result + "'";
}

// Runs the server script; its standard output in output, its standard error too on failure.
bool runScript(const std::string& arguments, std::string& output) {
  const std::string command = shellQuoted(FG_PG_TEST_SERVER_SCRIPT) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    output = "cannot run " FG_PG_TEST_SERVER_SCRIPT;
    return false;
  }
  output.clear();
  std::array<char, 4096> buffer;
  size_t count;
  while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), count);
  const int status = pclose(pipe);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file begins with the postmaster's process id. Zero or a negative number must not reach kill,
// which would then signal a whole process group.
pid_t postmasterPid(const std::string& socketFolder) {
  std::ifstream pidFile(socketFolder + "/data/postmaster.pid");
  long pid = 0;
  pidFile >> pid;
  if (pid <= 0) throw std::runtime_error("no postmaster.pid");
  return static_cast<pid_t>(pid);
}

}  // namespace

PgTestServer::~PgTestServer() { stop(); }

bool PgTestServer::start() {
  char pattern[] = "/tmp/fgpg.XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error_ = "cannot make a temporary folder";
    return false;
  }
  // Set before the script runs, so that stop removes the folder even after a failed start.
  folder_ = pattern;
  std::string output;
  if (runScript("start " + shellQuoted(folder_), output)) return true;
  error_ = "PostgreSQL test server did not start: " + output;
  return false;
}

void PgTestServer::stop() {
  if (folder_.empty()) return;
  std::string ignored;
  runScript("stop " + shellQuoted(folder_), ignored);
  std::error_code ignoredError;
  std::filesystem::remove_all(folder_, ignoredError);
  folder_.clear();
}

std::string PgTestServer::psql(const std::string& sql) const {
  std::string output;
  if (!runScript("psql " + shellQuoted(folder_) + " " + shellQuoted(sql), output)) {
    throw std::runtime_error("psql failed: " + output);
  }
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

int PgTestServer::terminateBackends(const std::string& database) const {
  const std::string others =
      "FROM pg_stat_activity WHERE datname = '" + database + "' AND pid <> pg_backend_pid()";
  // The terminating query itself gives the count, since later queries find fewer backends.
  const int count = std::atoi(psql("SELECT count(pg_terminate_backend(pid)) " + others).c_str());
  // pg_terminate_backend only signals: wait until the backends have gone.
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (std::atoi(psql("SELECT count(*) " + others).c_str()) == 0) return count;
    // 500 tries 10 ms apart: about five seconds, plus the time of the queries.
    usleep(10000);
  }
  throw std::runtime_error("backends of " + database + " did not end");
}

// Backends that are already connected are processes of their own and keep running.
void PgTestServer::pause() const { kill(postmasterPid(socketFolder()), SIGSTOP); }

void PgTestServer::resume() const { kill(postmasterPid(socketFolder()), SIGCONT); }
