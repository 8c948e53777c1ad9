#pragma once

#include <string>

// A throw-away PostgreSQL server on a Unix socket in a temporary folder, for tests that need a
// real server (killed backends, slow connects, real isolation levels). Start it from a test's
// set-up and fail the test when start returns false: nothing is skipped. The server has the
// superuser "postgres" (no password) and the database "fgtest".
class PgTestServer {
 public:
  PgTestServer() = default;
  ~PgTestServer();
  PgTestServer(const PgTestServer&) = delete;
  PgTestServer& operator=(const PgTestServer&) = delete;

  // False with the reason in error() when the server cannot be started.
  bool start();
  void stop();

  const std::string& error() const { return error_; }
  // The folder that holds the socket (the data source's server name).
  std::string socketFolder() const { return folder_ + "/pg"; }
  // Runs SQL as the superuser in the database "postgres"; the unaligned output, or throws
  // std::runtime_error.
  std::string psql(const std::string& sql) const;
  // Ends every backend of the database except the caller's own; returns how many.
  int terminateBackends(const std::string& database) const;
  // Stops and resumes the postmaster, so that new connections wait meanwhile.
  void pause() const;
  void resume() const;

 private:
  std::string folder_;
  std::string error_;
};
