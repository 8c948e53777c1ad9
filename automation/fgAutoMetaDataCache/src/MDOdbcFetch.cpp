// The ODBC path of a fetch: connect, list the tables and views, list each one's columns.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "CFCODBCConnection.h"
#include "CFCODBCConnectionGuard.h"
#include "CFCODBCStatement.h"
#include "CFCStringLogErrorHandler.h"
#include "UFCConnectString.h"
#include "MDFetch.h"

namespace {

constexpr SQLLEN kNameBuffer = 129;     // 128 bytes and the terminator
constexpr SQLLEN kRemarksBuffer = 256;  // 255 bytes and the terminator

// A column bound as character data with its own length indicator.
struct BoundText {
  // The buffer gets its full size here and must keep it: once bound, the driver holds the
  // addresses of bytes and indicator and writes to them on each SQLFetch, so a bound object must
  // not be moved, copied over or resized.
  explicit BoundText(SQLLEN size) : bytes(static_cast<size_t>(size)) {}
  std::vector<char> bytes;
  // Starts as null data, so text() gives an empty string when nothing has been fetched yet.
  SQLLEN indicator = SQL_NULL_DATA;

  // The indicator holds the value's full length without its terminator. With a buffer of 129, a
  // length of 128 fits and 129 does not, because the terminator takes the last byte. SQL_NO_TOTAL
  // means the driver cannot tell the length, so the value is treated as cut.
  bool truncated() const {
    return indicator == SQL_NO_TOTAL || (indicator != SQL_NULL_DATA && indicator >= static_cast<SQLLEN>(bytes.size()));
  }
  std::string text() const {
    if (indicator == SQL_NULL_DATA) return std::string();
    return std::string(bytes.data(), strnlen(bytes.data(), bytes.size() - 1));
  }
};

bool bind(CFCODBCConnection& connection, SQLHSTMT hstmt, SQLUSMALLINT column, BoundText& target,
          ICOErrorHandler& handler) {
  return connection.odbcCallSuccess(SQLBindCol(hstmt, column, SQL_C_CHAR, target.bytes.data(),
                                               static_cast<SQLLEN>(target.bytes.size()), &target.indicator),
                                    handler, hstmt);
}

// A name that did not fit its buffer is read again whole from the current row: cut, it would name
// another table, or none.
std::string wholeName(CFCODBCConnection& connection, SQLHSTMT hstmt, SQLUSMALLINT column, const BoundText& bound,
                      ICOErrorHandler& handler) {
  if (!bound.truncated()) return bound.text();
  std::string whole;
  char chunk[1024];
  // Each SQLGetData call continues where the last one stopped and puts at most 1023 bytes and a
  // terminator in chunk. A name of 2000 bytes arrives as 1023 bytes with SQL_SUCCESS_WITH_INFO,
  // then 977 with SQL_SUCCESS, which ends the loop.
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        connection.odbcCall(SQLGetData(hstmt, column, SQL_C_CHAR, chunk, sizeof chunk, &indicator), handler, hstmt);
    if (rc == SQL_NO_DATA_FOUND) break;
    // Some drivers refuse SQLGetData on a bound column. The name then stays at the buffer's limit,
    // without a broken character at its end.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return cutAtCharacter(bound.text());
    if (indicator == SQL_NULL_DATA) return std::string();
    // The indicator counts what was left before this call, so it is the size of the piece only
    // when everything fitted. Otherwise the piece is measured up to its terminator.
    const size_t got = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof chunk)
                           ? strnlen(chunk, sizeof chunk - 1)
                           : static_cast<size_t>(indicator);
    whole.append(chunk, got);
    if (rc == SQL_SUCCESS) break;
  }
  return whole;
}

// Remarks keep the buffer's limit, cut between characters.
std::string remarksText(const BoundText& bound) {
  return bound.truncated() ? cutAtCharacter(bound.text()) : bound.text();
}

// A filter as an ODBC argument: a null pointer for none.
SQLCHAR* argument(const std::string& text) {
  // The null pointer matters: an empty string would ask ODBC for objects that have no catalog or
  // schema, while null leaves the argument out of the search. The result points into text, which
  // must outlive the call it is passed to.
  return text.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data()));
}
SQLSMALLINT argumentLength(const std::string& text) { return static_cast<SQLSMALLINT>(text.size()); }

// The driver's escape of search pattern characters; empty when it has none.
std::string patternEscape(CFCODBCConnection& connection, ICOErrorHandler& handler) {
  char escape[8] = {};
  SQLSMALLINT length = 0;
  if (!connection.odbcCallSuccess(
          SQLGetInfo(connection.getHDBC(), SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &length), handler,
          SQL_NULL_HSTMT)) {
    return std::string();
  }
  return std::string(escape, strnlen(escape, sizeof escape - 1));
}

// A name as a pattern that matches the name only.
std::string literalPattern(const std::string& name, const std::string& escape) {
  // With no escape to use, '_' and '%' in the name keep their wildcard meaning.
  if (escape.empty()) return name;
  std::string pattern;
  for (size_t i = 0; i < name.size(); ++i) {
    // The escape itself is escaped too. With a backslash as escape, a_b becomes a\_b and a\b
    // becomes a\\b.
    if (name[i] == '_' || name[i] == '%' || name.compare(i, escape.size(), escape) == 0) pattern += escape;
    pattern += name[i];
  }
  return pattern;
}

void wipe(void* bytes, size_t count) {
  // Writing through volatile keeps the compiler from dropping the stores to memory that is not
  // read again.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
  while (count-- > 0) *p++ = 0;
}

// False means that SQLTables or a bind failed. A cancel, or an error while fetching rows, still
// returns true with the tables read so far.
bool fetchOdbcTables(CFCODBCConnection& connection, const CMetaDataFetchRequest& request, IMDFetchSink& sink,
                     std::vector<CTableInfo>& tables, ICOErrorHandler& handler);
bool fetchOdbcColumns(CFCODBCConnection& connection, IMDFetchSink& sink, const std::string& escape,
                      const std::string& catalog, std::string schema, const std::string& table,
                      std::vector<CColumnInfo>& columns, ICOErrorHandler& handler);

}  // namespace

std::string cutAtCharacter(std::string text) {
  size_t end = text.size();
  // Steps back over at most three continuation bytes, so that text[start - 1] is the last
  // character's lead byte. For 'a' E2 82, end is 3 and start stops at 2. The lead E2 asks for 3
  // bytes and only 2 are there, so the text is cut to 'a'. With the third byte AC present, nothing
  // is cut.
  size_t start = end;
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80 && end - start < 3) --start;
  // Reached for an empty text, or one made only of continuation bytes; there is no lead byte to
  // judge by.
  if (start == 0) return text;
  const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length > 1 && end - (start - 1) < length) text.resize(start - 1);
  return text;
}

void fetchOdbcMetadata(const CMetaDataFetchRequest& request, IMDFetchSink& sink, CFCStringLogErrorHandler& handler) {
  auto connection = std::make_unique<CFCODBCConnection>();
  if (!connection->allocConnect(handler)) {
    connection->freeConnect(handler);
    connection.reset();
  } else {
    // Values are quoted when they need it, so that a password holding ';' adds no attributes.
    std::string text = "DSN=" + UFCConnectString::quoteConnectValue(request.dsn) +
                       ";UID=" + UFCConnectString::quoteConnectValue(request.userId) +
                       ";PWD=" + UFCConnectString::quoteConnectValue(request.password);
    // Appended unquoted because it is itself a list of attributes. It comes last, and ODBC takes
    // the first occurrence of a repeated keyword, so the DSN, UID and PWD above keep precedence.
    if (!request.connectString.empty()) text += ";" + request.connectString;
    // A driver that cannot keep the limit connects without it.
    if (request.loginTimeoutSeconds != 0) {
      // The login time-out has to be set before connecting. ODBC takes integer attributes in the
      // pointer argument itself, hence the cast.
      SQLSetConnectAttr(connection->getHDBC(), SQL_ATTR_LOGIN_TIMEOUT,
                        reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(request.loginTimeoutSeconds)), 0);
    }
    SQLCHAR completed[255];
    SQLSMALLINT completedLength = 0;
    // The result is only stored here and judged after both texts are wiped, so that a failed
    // connect wipes them as well. SQL_DRIVER_NOPROMPT keeps the driver from opening a dialog on
    // the worker.
    const SQLRETURN rc = SQLDriverConnect(connection->getHDBC(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                          static_cast<SQLSMALLINT>(text.size()), completed, sizeof completed,
                                          &completedLength, SQL_DRIVER_NOPROMPT);
    // Both texts may carry the password.
    wipe(text.data(), text.size());
    wipe(completed, sizeof completed);
    if (!connection->odbcCallSuccess(rc, handler, SQL_NULL_HSTMT)) {
      connection->freeConnect(handler);
      connection.reset();
    }
  }
  // A null connection marks both kinds of failure, each of which has already called freeConnect.
  if (!connection) {
    // A connect cut off by its time-out after a cancel is the cancel's doing: no error.
    if (!sink.cancelled()) sink.setErrorMessage(handler.getErrorMsg());
    return;
  }
  bool published = true;
  {
    // Ownership passes from the unique_ptr to the guard. The enclosing block ends before
    // finalCheck, so anything the guard adds to the handler on its way out is there for the check.
    CFCODBCConnectionGuard guard(handler, connection.release());
    CFCODBCConnection& open = guard.getConnection();
    if (sink.cancelled()) return;
    const std::string escape = patternEscape(open, handler);
    std::vector<CTableInfo> tables;
    // The severity is tested as well because a row fetch that fails midway still returns true;
    // only the handler tells of it.
    if (!fetchOdbcTables(open, request, sink, tables, handler) || handler.getSeverity() >= ICOErrorHandler::ecoError) {
      sink.setErrorMessage(handler.getErrorMsg());
      return;
    }
    // The lister uses the open connection and captures locals by reference, so the sink may call
    // it only while publishTables runs. It reports listed even when a table's columns could not be
    // read; that error stays in the handler for finalCheck.
    published = sink.publishTables(tables, [&](const CTableInfo& table, std::vector<CColumnInfo>& columns) {
      fetchOdbcColumns(open, sink, escape, table.catalog, table.schema, table.name, columns, handler);
      return IMDFetchSink::Columns::listed;
    });
  }
  if (published) sink.finalCheck(handler);
}

namespace {

bool fetchOdbcTables(CFCODBCConnection& connection, const CMetaDataFetchRequest& request, IMDFetchSink& sink,
                     std::vector<CTableInfo>& tables, ICOErrorHandler& handler) {
  // This statement goes out of scope before any column listing starts, so the two listings do not
  // need statements open at the same time.
  CFCODBCStatement statement(connection, handler);
  const SQLHSTMT hstmt = statement.getHSTMT();
  if (sink.cancelled()) return true;
  static const char kTypes[] = "'TABLE','VIEW'";
  // The schema filter is not escaped, so '%' and '_' in it work as wildcards. The null table name
  // asks for every name, and 14 is the length of kTypes without its terminator.
  if (!connection.odbcCallSuccess(
          SQLTables(hstmt, argument(request.catalogFilter), argumentLength(request.catalogFilter),
                    argument(request.schemaFilter), argumentLength(request.schemaFilter), nullptr, 0,
                    reinterpret_cast<SQLCHAR*>(const_cast<char*>(kTypes)), 14),
          handler, hstmt)) {
    return false;
  }
  if (sink.cancelled()) return true;
  BoundText catalog(kNameBuffer), schema(kNameBuffer), name(kNameBuffer), type(kNameBuffer), remarks(kRemarksBuffer);
  if (!bind(connection, hstmt, 1, catalog, handler) || !bind(connection, hstmt, 2, schema, handler) ||
      !bind(connection, hstmt, 3, name, handler) || !bind(connection, hstmt, 4, type, handler) ||
      !bind(connection, hstmt, 5, remarks, handler)) {
    return false;
  }
  int32_t passing = 0;
  for (;;) {
    if (sink.cancelled()) break;
    // Zero means no limit, and a negative limit ends the loop before the first row. Only rows that
    // are kept count: with a limit of 2, the loop stops once two have been stored, however many
    // were skipped.
    if (request.tableLimit != 0 && !(passing < request.tableLimit)) break;
    const SQLRETURN rc = connection.odbcCall(SQLFetch(hstmt), handler, hstmt);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    CTableInfo info;
    // The long names must be read before the next SQLFetch replaces the row, and in rising column
    // order, which many drivers require of SQLGetData.
    info.catalog = wholeName(connection, hstmt, 1, catalog, handler);
    info.schema = wholeName(connection, hstmt, 2, schema, handler);
    info.name = wholeName(connection, hstmt, 3, name, handler);
    info.type = wholeName(connection, hstmt, 4, type, handler);
    info.remarks = remarksText(remarks);
    // Keeps tables without a schema and those whose schema equals the user ID exactly, letter case
    // included.
    if (request.unqualifiedOnly && info.schema != request.userId && !info.schema.empty()) continue;
    ++passing;
    tables.push_back(std::move(info));
  }
  return true;
}

bool fetchOdbcColumns(CFCODBCConnection& connection, IMDFetchSink& sink, const std::string& escape,
                      const std::string& catalog, std::string schema, const std::string& table,
                      std::vector<CColumnInfo>& columns, ICOErrorHandler& handler) {
  CFCODBCStatement statement(connection, handler);
  const SQLHSTMT hstmt = statement.getHSTMT();
  // A schema of one space counts as none and so reaches SQLColumns as a null pointer.
  if (schema == " ") schema.clear();
  // The schema and table arguments are search patterns: a table a_b would get the columns of
  // axb too. Escaped, they name the one table.
  schema = literalPattern(schema, escape);
  const std::string tablePattern = literalPattern(table, escape);
  // The catalog argument of SQLColumns is not a search pattern, so it goes out unescaped.
  if (!connection.odbcCallSuccess(
          SQLColumns(hstmt, argument(catalog), argumentLength(catalog), argument(schema), argumentLength(schema),
                     reinterpret_cast<SQLCHAR*>(const_cast<char*>(tablePattern.data())), argumentLength(tablePattern),
                     nullptr, 0),
          handler, hstmt)) {
    return false;
  }
  if (sink.cancelled()) return true;
  BoundText name(kNameBuffer), type(kNameBuffer), remarks(kRemarksBuffer);
  // Columns 4, 6 and 12 of the SQLColumns result are the column's name, the data source's name for
  // its type, and the remarks.
  if (!bind(connection, hstmt, 4, name, handler) || !bind(connection, hstmt, 6, type, handler) ||
      !bind(connection, hstmt, 12, remarks, handler)) {
    return false;
  }
  for (;;) {
    if (sink.cancelled()) break;
    const SQLRETURN rc = connection.odbcCall(SQLFetch(hstmt), handler, hstmt);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    // Counted before the texts are read, so the sink's count can be one ahead of the vector.
    sink.columnFetched();
    CColumnInfo info;
    info.name = wholeName(connection, hstmt, 4, name, handler);
    info.type = wholeName(connection, hstmt, 6, type, handler);
    info.remarks = remarksText(remarks);
    columns.push_back(std::move(info));
  }
  return true;
}

}  // namespace
