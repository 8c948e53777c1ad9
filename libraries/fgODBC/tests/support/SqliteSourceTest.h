#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "OdbcTestConfig.h"

// A test suite over SQLite data sources of one temporary ODBC configuration, which the suite
// makes from its own SetUpTestSuite: each source's name with the file of its database.
class SqliteSourceTest : public ::testing::Test {
 protected:
  struct Source {
    const char* name;
    const char* fileName;
  };
  static void makeSources(std::initializer_list<Source> sources) {
    config_ = new OdbcTestConfig;
    for (const Source& source : sources) config_->addSqliteSource(source.name, source.fileName);
  }
  static void TearDownTestSuite() {
    delete config_;
    config_ = nullptr;
  }

  static inline OdbcTestConfig* config_ = nullptr;
};
