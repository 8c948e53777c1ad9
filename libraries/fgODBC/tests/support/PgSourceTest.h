#pragma once

#include <gtest/gtest.h>

#include <string>

#include "OdbcTestConfig.h"
#include "PgTestServer.h"

// A test suite over one throw-away PostgreSQL server: the ODBC source "fgPg" on its database
// "fgtest" and a login role of the suite's choosing. A suite calls startSource from its own
// SetUpTestSuite; each test fails when the server could not be started.
class PgSourceTest : public ::testing::Test {
 protected:
  static void startSource(const std::string& role, const std::string& password) {
    server_ = new PgTestServer;
    started_ = server_->start();
    if (!started_) return;
    config_ = new OdbcTestConfig;
    config_->addPostgresSource("fgPg", server_->socketFolder(), "fgtest");
    server_->psql("CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'");
  }
  static void TearDownTestSuite() {
    delete config_;
    delete server_;
    config_ = nullptr;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(started_) << server_->error(); }

  static inline PgTestServer* server_ = nullptr;
  static inline OdbcTestConfig* config_ = nullptr;
  static inline bool started_ = false;
};
