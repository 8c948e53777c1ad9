#pragma once

#include <string>
#include <vector>

// Runs the SQL statements over one connection to the data source; empty, or what failed.
std::string rsExecSql(const std::string& dataSource, const std::vector<std::string>& statements);
