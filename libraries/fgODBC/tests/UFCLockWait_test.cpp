// The lock wait a connect gives the SQLite driver: half the limit, never more than the data
// source or the caller's attributes ask for, and nothing for any other driver.
#include "UFCLockWait.h"

#include <gtest/gtest.h>

#include "OdbcTestConfig.h"

TEST(UFCLockWait, HalfTheLimitForTheSqliteDriverOnly) {
  OdbcTestConfig config;
  config.addSqliteSource("fgLong", "long.db", 60000);
  config.addSqliteSource("fgShort", "short.db", 300);
  config.addPostgresSource("fgPg", config.folder(), "fgtest");
  struct Case {
    const char* dsn;
    const char* attributes;
    uint32_t milliseconds;
    const char* expected;
  };
  const Case cases[] = {
      {"fgLong", "", 2000, "Timeout=1000"},
      {"FGLONG", "", 2000, "Timeout=1000"},  // data source names without regard to case
      {"fgLong", "", 1, "Timeout=1"},
      {"fgShort", "", 2000, "Timeout=300"},
      {"fgLong", "NoWAL=1; timeout = 250;x=y", 2000, "Timeout=250"},
      {"fgLong", "Timeout=0", 2000, "Timeout=1000"},
      {"fgLong", "", 0, ""},
      {"fgPg", "", 2000, ""},
      {"fgMissing", "", 2000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dsn) + " " + c.attributes);
    EXPECT_EQ(UFCLockWait::connectAttribute(c.dsn, c.attributes, c.milliseconds), c.expected);
  }
}
