#pragma once
// The floor of a fetch: the same catalog calls on one open connection, and nothing else. Apart
// from the COM stand-in's headers, which define the Windows types their own way.
#include <cstdint>
#include <string>

struct FloorResult {
  double seconds = 0;
  int64_t tables = 0;
  int64_t columns = 0;
};

// Connects (not timed), then times SQLTables for the schema and SQLColumns for each table, with
// the same bound buffers as the server.
FloorResult runFloor(const std::string& connectString, const std::string& schema);
