#pragma once
// Column types from declared SQLite types, and the stored forms of values in column buffers.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace platform::qorvat {

struct ColumnSpec {
  int32_t type = 3;
  int32_t length = 4 + 4096;
  int16_t scale = 0;
  int16_t precision = 0;
  int32_t nullable = 1;
};

// The column description of a declared type; a null or unknown declaration gives counted text of 4096 bytes.
ColumnSpec specOfDeclaredType(const char* declared);

// The code a column list gives for a column of that type. The catalog numbers the types of its
// own: as the columns up to 12, then 13 date-time (for times and timestamps), 14 interval,
// 15 database key, 16 blob, 17 text, 18 blob array; 0 for anything else.
int32_t catalogCode(int32_t type);

// The smallest buffer the caller gives for a column of that length.
inline int32_t bufferSize(int32_t length) { return length < 8 ? 8 : length; }

enum class Store { ok, truncated, badValue };

// Writes the value of column `index` of the statement's current row into data (bufferSize
// bytes, cleared first). A text blob's bytes go to blobText and its identifier is written by
// the caller through blobId; isBlob tells the caller to do so.
struct Stored {
  Store result = Store::ok;
  bool isBlob = false;
  std::string blobText;
};
Stored storeValue(sqlite3_stmt* statement, int index, const ColumnSpec& column, unsigned char* data);

}  // namespace platform::qorvat
