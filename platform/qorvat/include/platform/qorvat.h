#pragma once
// The maker's database access library, backed by SQLite database files.
//
// Every call takes the caller's environment block first and returns a result code: 0 success,
// a positive code a warning (the call did its work), a negative code an error (it did nothing).
// Each warning or error queues one message text in the environment, read with nextMessage.
//
// A logical database is a key of the "Databases" section of KESTRIN.INI in the Windows folder
// (platform::kessvc::windowsFolder()), valued file;node;type;template. The first field is the
// SQLite file, relative to the ini file's folder unless it starts with "/". A database may hold
// two tables of its own: "qorvat_users" (user, password): when present, attach requires the
// connect text's "user/password" to match one row byte for byte; "qorvat_facts" (item, value):
// the answers of connectionFacts (by default 1 for the items braces and metadata).
//
// Result columns get type codes from their declared SQLite types (ASCII case ignored):
//   UNKNOWN 0 | CHAR(n) 1 | VARCHAR(n) 2 | LONGVARCHAR(n) 3 | SMALLINT[(s)] 4 |
//   TINYINT[(s)] 5, length 1 | INTEGER(len[,s]) 5 | INTEGER or INT 5, length 8 |
//   DECIMAL(p[,s]) or NUMERIC(p[,s]) 6 | FLOAT[(s)] 7 | DOUBLE[(s)] or REAL[(s)] 8 |
//   BINARY(n) 9 | VARBINARY(n) 10 | BIGINT[(s)] 11 | DATE 12 | TIME 13 |
//   TIMESTAMP or DATETIME 14 | INTERVAL 15 | DBKEY 16 | BLOB 17 | TEXT or CLOB 18 |
//   BLOBARRAY 19 | TYPECODE(code[,len]) that code | anything else, and expressions: 3 with 4096.
// Numbers are stored unscaled: an INTEGER(4,2) value 12345 stands for 123.45. A BLOB value is
// copied into the column's buffer as the stored bytes themselves, so any layout can be given.
// Dates are stored as 'YYYY-MM-DD', times as 'hh:mm:ss[.fff]', timestamps as both joined by a
// blank or "T", intervals as '[-]days hh:mm:ss[.fff]'; integers are taken as the packed words.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::qorvat {

using Handle = uint32_t;  // 0 = none

enum Result : int32_t {
  ok = 0,
  truncated = 1,         // warning: a value did not fit its column and was cut
  noMoreRows = 100,      // fetch: the cursor is past its last row
  sqlFailed = -1,        // SQLite refused the statement or the call; the message says why
  notReady = -2,         // the services layer or the environment is not there
  badHandle = -3,        // a handle that this environment did not give out, or already freed
  wrongOrder = -4,       // a call out of order (no transaction, no buffers, ...)
  unknownDatabase = -5,  // the logical database is not in the ini file, or its file is missing
  loginRefused = -6,
  badValue = -7,         // a stored value that cannot be converted to its column's type
  badArgument = -8,
  badEnvironment = -9,   // the environment block was not filled as required
};

// The caller's environment block. Before makeEnvironment the caller fills it: every byte 0,
// levelAddress = &level, level = 3, byteOrder = 'l', callers = 1. Afterwards it is the library's.
struct Environment {
  uint32_t reserved0[4];
  const int32_t* levelAddress;
  int32_t level;
  uint32_t reserved1[2];
  char byteOrder;
  char reserved2[127];
  int32_t callers;
  uint32_t reserved3[5];
};

// One column of a request's result. The library fills type, length, scale, nullable and
// precision at prepare; the caller gives data (at least max(length, 8) bytes) and nullIndicator
// (one byte) before openCursor; fetch fills both (nullIndicator 1 = null).
struct Column {
  int32_t type;
  int32_t length;
  int16_t scale;
  int32_t nullable;
  int16_t precision;
  unsigned char* data;
  unsigned char* nullIndicator;
};

struct Descriptor {
  int32_t reserved;
  int32_t entryCount;   // entries that need buffers
  int32_t columnCount;  // result columns
  Column* columns;      // entryCount entries, the library's
};

// The first record of startTransaction: reserved 0, the database, and its option bytes.
struct TransactionRecord {
  int32_t reserved;
  Handle db;
  int32_t optionCount;
  const uint8_t* options;
};

// Items of connectionFacts.
enum FactItem : uint8_t {
  factMetadata = 43,  // the database answers list requests
  factBraces = 56,    // SQL text is sent wrapped in braces
};

// List kinds of prepareList.
enum ListKind : int32_t {
  listOther = 14,     // no rows; the catalog layout
  listCatalogs = 2,   // 0 number, 1 catalog name
  listSchemas = 6,    // 0 number, 1 catalog, 2 schema name
  listTables = 58,    // 0 number, 1 catalog, 2 schema, 3 table name, 4 remarks, 5 kind (1 table, 2 view)
};
// prepareColumnList: 0 number, 1 column name, 2 type code, 3 length, 4 scale, 5 nullable. The
// catalog numbers types its own way: as the result columns up to 12, then 13 date-time (times
// and timestamps), 14 interval, 15 database key, 16 blob, 17 text, 18 blob array, 0 unknown.

int32_t makeEnvironment(Environment* env);
int32_t endEnvironment(Environment* env);
// Copies the oldest queued message (cut to size - 1 bytes, NUL-terminated) and drops it:
// 0 when a text was copied, 100 when none is queued.
int32_t nextMessage(Environment* env, char* buffer, int32_t size);

// name: a logical database, or "SQL-Environment" (which the ini file defines like any other);
// connectText: "[node!]user/password" or empty.
int32_t attach(Environment* env, const char* name, const char* connectText, int32_t reserved1,
               int32_t reserved2, const char* typeText, int32_t reserved3, Handle* db,
               int32_t reserved4, int32_t reserved5);
// Answers itemCount items, one result byte each.
int32_t connectionFacts(Environment* env, Handle db, int32_t itemCount, const uint8_t* items,
                        uint8_t* results);
int32_t detach(Environment* env, Handle db);
// How long a call on db waits for a database that another connection has locked before it
// fails with sqlFailed: milliseconds, 2000 after attach; 0 or less fails at once.
int32_t setLockWait(Environment* env, Handle db, int32_t milliseconds);

int32_t startTransaction(Environment* env, Handle* txn, int32_t recordCount,
                         const TransactionRecord* records);
// mode 0 commits; *txn becomes 0 on success.
int32_t endTransaction(Environment* env, Handle* txn, int32_t mode);

// One SQL statement, optionally wrapped in one pair of braces.
int32_t prepareSql(Environment* env, Handle db, Handle txn, const char* text, Handle* request,
                   Descriptor** descriptor);
// catalog and schema may be null (any).
int32_t prepareList(Environment* env, Handle db, Handle txn, int32_t reserved1, const char* catalog,
                    const char* schema, int32_t reserved2, int32_t kind, Handle* request,
                    Descriptor** descriptor);
// quotedTable: the table name in single quotes.
int32_t prepareColumnList(Environment* env, Handle db, Handle txn, int32_t reserved1,
                          const char* catalog, const char* schema, const char* quotedTable,
                          int32_t reserved2, Handle* request, Descriptor** descriptor);

int32_t openCursor(Environment* env, Handle request, Handle* cursor, int32_t optionCount,
                   const uint8_t* options);
int32_t setUpCursor(Environment* env, Handle cursor, int32_t mode);
// Fills the descriptor's buffers with the next row: 0, truncated, or noMoreRows.
int32_t fetch(Environment* env, Handle cursor, Descriptor* descriptor, int32_t rows, int32_t mode);
int32_t endCursor(Environment* env, Handle cursor);
// The three frees clear the caller's handle whatever their result: the thing is gone for it.
int32_t closeCursor(Environment* env, Handle* cursor);
int32_t freeDescriptor(Environment* env, Descriptor** descriptor);
int32_t freeRequest(Environment* env, Handle* request);

// Text blobs fetched into a column of type 18 (valid until the cursor's next fetch or close).
int32_t openBlob(Environment* env, uint32_t blob, int32_t reserved1, int32_t reserved2);
// Reads up to size bytes from where the last read of this opening stopped.
int32_t readBlob(Environment* env, uint32_t blob, int32_t size, int32_t* count, char* buffer);
int32_t closeBlob(Environment* env, uint32_t blob);

// ---- Tests ----

// The calls, numbered as the library exports them.
enum class Call : int32_t {
  makeEnvironment = 31, endEnvironment = 53, nextMessage = 24, attach = 4, connectionFacts = 25,
  detach = 17, startTransaction = 51, endTransaction = 11, prepareSql = 38, prepareList = 52,
  prepareColumnList = 10, openCursor = 14, setUpCursor = 34, fetch = 49, endCursor = 8,
  closeCursor = 42, freeDescriptor = 13, freeRequest = 43, openBlob = 41, readBlob = 26,
  closeBlob = 9, setLockWait = 60,
};

// The next call of that kind after `after` unaffected ones returns code and queues message,
// each of its lines as one message. A negative code makes the call do nothing; a positive one lets it do its
// work first. One fault per kind; clearFaults drops all.
void injectFault(Call call, int32_t code, const std::string& message, int32_t after = 0);
void clearFaults();

// A record of each call made while tracing is on: the call and its arguments as text. Connect
// texts are kept as given, passwords included: tracing is for tests only and off by default.
struct CallRecord {
  Call call;
  std::string arguments;
};
void setTracing(bool on);  // switching on clears the record
std::vector<CallRecord> trace();

// Live objects of all environments, to find leaks.
struct Counts {
  int32_t databases, transactions, requests, descriptors, cursors, blobs;
};
Counts liveCounts();

}  // namespace platform::qorvat
