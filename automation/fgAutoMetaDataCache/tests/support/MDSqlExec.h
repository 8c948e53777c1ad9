#pragma once
// Runs SQL on a data source through ODBC, for fixtures. Kept apart from the COM stand-in's
// headers, which define the Windows types their own way.
#include <string>

// Runs each statement in order on a new connection; throws std::runtime_error with the driver's
// text when one fails.
void execSql(const std::string& connectString, const std::string& statements);
