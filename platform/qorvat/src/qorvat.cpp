/*
 * Serves a handle-based database interface on top of SQLite. Most calls go through run, which
 * holds the one library lock while it traces the call, applies an injected fault, checks the
 * environment and runs the call's body. Each environment keeps maps from handles to databases,
 * transactions, requests, cursors and blobs, and dropping one object also drops those that depend
 * on it. A caller makes the environment, attaches, starts a transaction, prepares a request, puts
 * buffers into its descriptor, opens and sets up a cursor and then fetches. Failures queue their
 * text in the environment, where nextMessage picks it up.
 */
#include "platform/qorvat.h"

#include <sqlite3.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "ColumnTypes.h"
#include "platform/kessvc.h"

namespace platform::qorvat {

namespace {

// An attached database. It holds the SQLite connection, which dropDatabase closes; txn is 0 while
// no transaction is open. braces and metadata are the answers connectionFacts gives, 1 unless
// readFacts finds otherwise.
struct Database {
  sqlite3* sql = nullptr;
  std::string name;
  Handle txn = 0;
  uint8_t braces = 1;
  uint8_t metadata = 1;
};

// A prepared statement with its column layout. It owns the statement and the descriptor, which
// dropRequest frees. cursor is 0 while none is open, and descriptor is null once the caller has
// freed it.
struct Request {
  Handle db = 0;
  Handle txn = 0;
  sqlite3_stmt* statement = nullptr;
  std::vector<ColumnSpec> specs;
  Descriptor* descriptor = nullptr;
  Handle cursor = 0;
};

// One pass over a request's rows. fetch needs setUp and refuses once ended is set, which endCursor
// or the end of the transaction does. blobs lists the ids handed out for the current row.
struct Cursor {
  Handle request = 0;
  bool setUp = false;
  bool ended = false;
  bool exhausted = false;  // past its last row: stays there
  std::vector<uint32_t> blobs;
};

// Text held in memory for reading in pieces. position is the offset of the next byte and never
// passes the end of bytes.
struct Blob {
  std::string bytes;
  bool open = false;
  size_t position = 0;
};

struct EnvironmentState {
  bool made = false;
  std::deque<std::string> messages;
  std::map<Handle, Database> databases;
  std::map<Handle, Handle> transactions;  // transaction -> database
  std::map<Handle, Request> requests;
  std::map<Handle, Cursor> cursors;
  std::map<uint32_t, Blob> blobs;
};

// A result to force on a coming call. after counts the calls to let through first. A negative code
// replaces the call; a positive one lets it run and then replaces an ok result.
struct Fault {
  int32_t code = 0;
  std::string message;
  int32_t after = 0;
};

// State shared by all environments; lock guards every other member. Environments are keyed by the
// address of the caller's block, so a block copied elsewhere counts as a new one.
struct Library {
  std::mutex lock;
  std::map<const Environment*, EnvironmentState> environments;
  Handle lastHandle = 0;
  std::map<Call, Fault> faults;
  bool tracing = false;
  std::vector<CallRecord> trace;
};

// Never destroyed: callers end their environments from their own exit-time destructors.
Library& library() {
  static Library* instance = new Library;
  return *instance;
}

std::string orNull(const char* text) { return text == nullptr ? "(null)" : std::string(text); }

// Joins bytes as decimal numbers for the trace, as in "1,2,3". A null pointer or a count below 1
// gives an empty string.
std::string listOf(const uint8_t* bytes, int32_t count) {
  std::string out;
  for (int32_t i = 0; bytes != nullptr && i < count; ++i) {
    if (i > 0) out += ",";
    out += std::to_string(bytes[i]);
  }
  return out;
}

// Each line of an injected message is one queued message.
void queueLines(EnvironmentState& state, const std::string& message) {
  size_t start = 0;
  // An empty message queues nothing and a final newline adds no empty entry, but a blank line in
  // the middle is queued as an empty message.
  while (start < message.size()) {
    const size_t end = message.find('\n', start);
    state.messages.push_back(message.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// The call frame: lock, trace, fault, environment. body runs only when no error fault hit.
int32_t run(Call call, Environment* env, const std::function<std::string()>& arguments,
            const std::function<int32_t(EnvironmentState&)>& body, bool needsMadeEnvironment = true) {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  // The arguments text is built just when tracing is on. This comes before the null check, so
  // calls without an environment are recorded too, and the arguments functions must cope with null
  // pointers themselves.
  if (lib.tracing) lib.trace.push_back({call, arguments()});
  if (env == nullptr) return badArgument;
  // Adds an entry for an environment not seen before, so that a failure has a queue to put its
  // message in.
  EnvironmentState& state = lib.environments[env];
  Fault fault;
  const auto armed = lib.faults.find(call);
  if (armed != lib.faults.end()) {
    if (armed->second.after > 0) {
      --armed->second.after;
    } else {
      // Copied before the erase, which destroys the map entry. A fault hits once and is then gone.
      fault = armed->second;
      lib.faults.erase(armed);
    }
  }
  // The forced failure comes before the body, so the call changes nothing in the databases or
  // handles.
  if (fault.code < 0) {
    queueLines(state, fault.message);
    return fault.code;
  }
  if (needsMadeEnvironment && !state.made) {
    state.messages.push_back("the environment has not been made");
    return notReady;
  }
  const int32_t result = body(state);
  // A real failure of the body is kept; the forced code replaces ok alone. The effects of the body
  // stay in place.
  if (fault.code > 0 && result == ok) {
    queueLines(state, fault.message);
    return fault.code;
  }
  return result;
}

// Milliseconds a new connection waits for a locked database, until setLockWait changes it.
constexpr int kDefaultLockWait = 2000;

// One counter serves all kinds of handles in all environments, so a cursor handle passed as a
// request is normally just unknown. It skips 0, which means no handle. The caller must already
// hold the library lock.
Handle newHandle() {
  Library& lib = library();
  if (++lib.lastHandle == 0) ++lib.lastHandle;
  return lib.lastHandle;
}

// Queues the text and hands the code back, so a body can report and leave in one return statement.
int32_t fail(EnvironmentState& state, int32_t code, const std::string& message) {
  state.messages.push_back(message);
  return code;
}

// SQLite keeps the text of the latest error on the connection, so call this before anything else
// uses that connection.
int32_t sqlFailure(EnvironmentState& state, sqlite3* sql) {
  return fail(state, sqlFailed, sqlite3_errmsg(sql));
}

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The value of key in section "Databases" of the maker's ini file; false when there is none.
bool databaseEntry(const std::string& iniPath, const std::string& key, std::string& value) {
  std::ifstream in(iniPath, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool inDatabases = false;
  while (std::getline(in, line)) {
    // Also removes the carriage return that a binary read leaves at the end of a line with Windows
    // line ends.
    line = trimmed(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // The section heading must match exactly, case included. Any other heading ends the section.
      inDatabases = line == "[Databases]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!inDatabases || equals == std::string::npos) continue;
    // The first line with the key wins, and the key is compared with its case. Blanks around the
    // equals sign do not matter.
    if (trimmed(line.substr(0, equals)) != key) continue;
    value = trimmed(line.substr(equals + 1));
    return true;
  }
  return false;
}

bool tableExists(sqlite3* sql, const char* table) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(sql, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &st,
                         nullptr) != SQLITE_OK) {
    return false;
  }
  // SQLITE_STATIC makes SQLite use the caller's pointer without a copy, which holds because the
  // statement is finalized before returning.
  sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
  const bool found = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  return found;
}

// Checks "user/password" against the optional qorvat_users table. The split is at the first slash,
// so a password may hold slashes itself: "anna/x/y" means user anna and password x/y. Without a
// slash the password is empty.
bool loginAccepted(sqlite3* sql, const std::string& credentials) {
  if (!tableExists(sql, "qorvat_users")) return true;
  const size_t slash = credentials.find('/');
  const std::string user = credentials.substr(0, slash);
  const std::string password = slash == std::string::npos ? std::string() : credentials.substr(slash + 1);
  sqlite3_stmt* st = nullptr;
  // The casts to BLOB compare byte for byte, so a collation declared on the columns, such as
  // NOCASE, has no effect.
  if (sqlite3_prepare_v2(sql,
                         "SELECT 1 FROM qorvat_users WHERE CAST(user AS BLOB) = CAST(?1 AS BLOB) "
                         "AND CAST(password AS BLOB) = CAST(?2 AS BLOB)",
                         -1, &st, nullptr) != SQLITE_OK) {
    return false;
  }
  sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, password.c_str(), -1, SQLITE_TRANSIENT);
  const bool found = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  return found;
}

// Overrides the two facts from the optional qorvat_facts table. Any nonzero value counts as 1,
// other items are skipped, and a fact without a row keeps its default.
void readFacts(Database& db) {
  if (!tableExists(db.sql, "qorvat_facts")) return;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db.sql, "SELECT item, value FROM qorvat_facts", -1, &st, nullptr) != SQLITE_OK) return;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const int item = sqlite3_column_int(st, 0);
    const uint8_t value = sqlite3_column_int(st, 1) != 0 ? 1 : 0;
    if (item == factBraces) db.braces = value;
    if (item == factMetadata) db.metadata = value;
  }
  sqlite3_finalize(st);
}

// SQL functions that the column list uses to describe declared types.
void typeFact(sqlite3_context* context, int, sqlite3_value** values) {
  const ColumnSpec s = specOfDeclaredType(reinterpret_cast<const char*>(sqlite3_value_text(values[0])));
  // The user data is not a real pointer but the number 0, 1 or 2 that registerFunctions stored in
  // it, so there is nothing to free.
  const int which = static_cast<int>(reinterpret_cast<intptr_t>(sqlite3_user_data(context)));
  sqlite3_result_int(context, which == 0 ? catalogCode(s.type) : which == 1 ? s.length : s.scale);
}

// The order of the names must match the choice in typeFact: 0 code, 1 length, 2 scale. Functions
// belong to one connection, so attach registers them on each. They may be marked deterministic
// because the result depends on the declared type alone.
void registerFunctions(sqlite3* sql) {
  const char* names[] = {"qorvat_type_code", "qorvat_type_length", "qorvat_type_scale"};
  for (intptr_t i = 0; i < 3; ++i) {
    sqlite3_create_function_v2(sql, names[i], 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               reinterpret_cast<void*>(i), typeFact, nullptr, nullptr, nullptr);
  }
}

// Forgets the blobs of the cursor's last row, open ones included. Their ids are unknown to
// readBlob from then on.
void releaseBlobs(EnvironmentState& state, Cursor& cursor) {
  for (uint32_t id : cursor.blobs) state.blobs.erase(id);
  cursor.blobs.clear();
}

// Does nothing for an unknown handle, so dropRequest can pass the 0 of a request without a cursor.
// Resetting the statement ends its run, and clearing request.cursor lets openCursor open another.
void dropCursor(EnvironmentState& state, Handle id) {
  const auto found = state.cursors.find(id);
  if (found == state.cursors.end()) return;
  releaseBlobs(state, found->second);
  const auto request = state.requests.find(found->second.request);
  if (request != state.requests.end()) {
    sqlite3_reset(request->second.statement);
    request->second.cursor = 0;
  }
  state.cursors.erase(found);
}

// Frees the column array and the descriptor, but not the data and indicator buffers that the
// caller put into the columns.
void dropDescriptor(Request& request) {
  if (request.descriptor == nullptr) return;
  delete[] request.descriptor->columns;
  delete request.descriptor;
  request.descriptor = nullptr;
}

void dropRequest(EnvironmentState& state, Handle id) {
  const auto found = state.requests.find(id);
  if (found == state.requests.end()) return;
  // The cursor goes first, because dropCursor resets the statement and so needs it not yet
  // finalized.
  dropCursor(state, found->second.cursor);
  dropDescriptor(found->second);
  sqlite3_finalize(found->second.statement);
  state.requests.erase(found);
}

void dropDatabase(EnvironmentState& state, Handle id) {
  const auto found = state.databases.find(id);
  if (found == state.databases.end()) return;
  // The handles are collected first, since dropRequest erases from the map that the loop walks.
  std::vector<Handle> owned;
  for (const auto& [handle, request] : state.requests) {
    if (request.db == id) owned.push_back(handle);
  }
  for (Handle handle : owned) dropRequest(state, handle);
  // An open transaction is rolled back, not committed. By now the requests are gone, so no
  // statement of this database is still running.
  if (found->second.txn != 0) {
    state.transactions.erase(found->second.txn);
    sqlite3_exec(found->second.sql, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3_close_v2(found->second.sql);
  state.databases.erase(found);
}

// Builds the block that tells the caller each column's type and length. The braces after new leave
// the buffer pointers unset, which is how openCursor recognizes columns the caller has not filled
// in. dropDescriptor frees both allocations.
Descriptor* makeDescriptor(const std::vector<ColumnSpec>& specs) {
  auto* d = new Descriptor{};
  d->entryCount = static_cast<int32_t>(specs.size());
  d->columnCount = d->entryCount;
  d->columns = new Column[specs.size()]{};
  for (size_t i = 0; i < specs.size(); ++i) {
    Column& c = d->columns[i];
    c.type = specs[i].type;
    c.length = specs[i].length;
    c.scale = specs[i].scale;
    c.nullable = specs[i].nullable;
    c.precision = specs[i].precision;
  }
  return d;
}

// Checks the database and transaction that a prepare names.
int32_t checkPrepare(EnvironmentState& state, Handle db, Handle txn, Handle* request, Descriptor** descriptor) {
  if (request == nullptr || descriptor == nullptr) return fail(state, badArgument, "no place for the request");
  const auto found = state.databases.find(db);
  if (found == state.databases.end()) return fail(state, badHandle, "unknown database handle");
  // Zero is tested separately, because a database without a transaction also holds 0 and would
  // match it.
  if (txn == 0 || found->second.txn != txn) return fail(state, wrongOrder, "no open transaction on the database");
  return ok;
}

// Takes over the statement: from here on dropRequest finalizes it. The caller gets both the handle
// and a pointer to the request's descriptor.
int32_t addRequest(EnvironmentState& state, Handle db, Handle txn, sqlite3_stmt* statement,
                   std::vector<ColumnSpec> specs, Handle* request, Descriptor** descriptor) {
  Request r;
  r.db = db;
  r.txn = txn;
  r.statement = statement;
  r.specs = std::move(specs);
  r.descriptor = makeDescriptor(r.specs);
  const Handle id = newHandle();
  *descriptor = r.descriptor;
  *request = id;
  // The descriptor lives on the heap, so the pointer just given to the caller stays good when the
  // request moves into the map.
  state.requests.emplace(id, std::move(r));
  return ok;
}

// Describes a column of the catalog lists, which has no declared type to derive it from. Such
// columns count as not nullable unless told otherwise.
ColumnSpec fixedSpec(int32_t type, int32_t length, int32_t nullable = 0) {
  ColumnSpec s;
  s.type = type;
  s.length = length;
  s.nullable = nullable;
  return s;
}

// Layouts shared by the catalog lists: a 2-byte integer and a name of 128 bytes padded with
// blanks.
const ColumnSpec kNumber = fixedSpec(4, 2);
const ColumnSpec kName = fixedSpec(1, 128);

// Prepares one of the catalog queries. specs must describe the result columns in the order of the
// query, since fetch pairs them by position. Call checkPrepare first: the lookup by [] would add
// an empty database for an unknown handle.
int32_t prepareStatement(EnvironmentState& state, Handle db, Handle txn, const std::string& sqlText,
                         const std::vector<const char*>& parameters, std::vector<ColumnSpec> specs,
                         Handle* request, Descriptor** descriptor) {
  sqlite3* sql = state.databases[db].sql;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(sql, sqlText.c_str(), -1, &st, nullptr) != SQLITE_OK) return sqlFailure(state, sql);
  for (size_t i = 0; i < parameters.size(); ++i) {
    // An unbound parameter reads as NULL in SQLite, and that is how a null catalog reaches the
    // table list.
    if (parameters[i] == nullptr) continue;
    // SQLITE_TRANSIENT has SQLite copy the text, because the caller's strings may be gone when the
    // first fetch runs the query.
    sqlite3_bind_text(st, static_cast<int>(i + 1), parameters[i], -1, SQLITE_TRANSIENT);
  }
  return addRequest(state, db, txn, st, std::move(specs), request, descriptor);
}

}  // namespace

int32_t makeEnvironment(Environment* env) {
  return run(
      Call::makeEnvironment, env, [] { return std::string(); },
      [env](EnvironmentState& state) {
        if (!kessvc::servicesStarted()) return fail(state, notReady, "the services layer has not been started");
        // levelAddress must point at the level field of this same block, so a block copied after
        // being filled in is refused. run has already turned away a null env.
        if (env->levelAddress != &env->level || env->level != 3 || env->byteOrder != 'l' || env->callers != 1) {
          return fail(state, badEnvironment, "the environment block is not filled as required");
        }
        state.made = true;
        // The cast gives all returns of the lambda the same type, which its deduced return type
        // requires. The other bodies do it for the same reason.
        return static_cast<int32_t>(ok);
      },
      false);
}

// Drops each database before resetting the state, because clearing the maps alone would leave the
// SQLite connections open. Queued messages go too, and the environment must be made again before
// further use.
int32_t endEnvironment(Environment* env) {
  return run(Call::endEnvironment, env, [] { return std::string(); }, [](EnvironmentState& state) {
    std::vector<Handle> dbs;
    for (const auto& entry : state.databases) dbs.push_back(entry.first);
    for (Handle db : dbs) dropDatabase(state, db);
    state = EnvironmentState{};
    return static_cast<int32_t>(ok);
  });
}

// Works outside run, so it is neither traced nor hit by faults, and it can read the message of a
// failed makeEnvironment. An empty queue and an unknown environment both give noMoreRows.
int32_t nextMessage(Environment* env, char* buffer, int32_t size) {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  if (env == nullptr || buffer == nullptr || size <= 0) return badArgument;
  const auto found = lib.environments.find(env);
  if (found == lib.environments.end() || found->second.messages.empty()) return noMoreRows;
  const std::string& text = found->second.messages.front();
  // Leaves one byte for the final zero. A message longer than size - 1 bytes is cut, and its rest
  // is lost because the entry is removed below.
  const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  found->second.messages.pop_front();
  return ok;
}

// Finds the database file through the name's entry in the ini file, opens it, checks the login and
// only then hands out a handle. The type text must be present but is otherwise just traced.
int32_t attach(Environment* env, const char* name, const char* connectText, int32_t, int32_t,
               const char* typeText, int32_t, Handle* db, int32_t, int32_t) {
  return run(
      Call::attach, env,
      [&] { return "name=" + orNull(name) + " connect=" + orNull(connectText) + " type=" + orNull(typeText); },
      [&](EnvironmentState& state) {
        if (name == nullptr || connectText == nullptr || typeText == nullptr || db == nullptr) {
          return fail(state, badArgument, "attach needs a name, a connect text, a type text and a place for the handle");
        }
        const std::string folder = kessvc::windowsFolder();
        std::string entry;
        if (!databaseEntry(folder + "/KESTRIN.INI", name, entry)) {
          return fail(state, unknownDatabase, std::string("logical database ") + name + " is not defined");
        }
        // The file name ends at the first semicolon; what follows is ignored. A path that does not
        // start with a slash is taken from the folder of the ini file: "data/a.db;x" becomes
        // data/a.db below it.
        std::string file = trimmed(entry.substr(0, entry.find(';')));
        if (file.empty()) return fail(state, unknownDatabase, std::string("logical database ") + name + " names no file");
        if (file[0] != '/') file = folder + "/" + file;
        Database d;
        d.name = name;
        // Without SQLITE_OPEN_CREATE a missing file is an error and does not become a new empty
        // database.
        if (sqlite3_open_v2(file.c_str(), &d.sql, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
          const std::string why = d.sql != nullptr ? sqlite3_errmsg(d.sql) : "out of memory";
          // A failed open can still leave a connection that must be closed, and closing a null one
          // does nothing. The error text is copied above, while the connection still exists.
          sqlite3_close_v2(d.sql);
          return fail(state, unknownDatabase, std::string("database file of ") + name + " cannot be opened: " + why);
        }
        sqlite3_busy_timeout(d.sql, kDefaultLockWait);
        std::string credentials = connectText;
        const size_t bang = credentials.find('!');
        // Anything up to and including the first exclamation mark is dropped: "x!anna/pw" leaves
        // "anna/pw".
        if (bang != std::string::npos) credentials.erase(0, bang + 1);
        if (!loginAccepted(d.sql, credentials)) {
          sqlite3_close_v2(d.sql);
          // Puts just the part before the slash into the message, not the password.
          const std::string user = credentials.substr(0, credentials.find('/'));
          return fail(state, loginRefused, "login refused for user " + user);
        }
        readFacts(d);
        registerFunctions(d.sql);
        const Handle id = newHandle();
        // The copy in the map now holds the connection. The failing paths above had to close it
        // themselves.
        state.databases.emplace(id, d);
        *db = id;
        return static_cast<int32_t>(ok);
      });
}

// Replaces the wait that attach set. SQLite does not wait at all for zero or a negative number.
int32_t setLockWait(Environment* env, Handle db, int32_t milliseconds) {
  return run(Call::setLockWait, env, [&] { return "milliseconds=" + std::to_string(milliseconds); },
             [&](EnvironmentState& state) {
               const auto found = state.databases.find(db);
               if (found == state.databases.end()) return fail(state, badHandle, "unknown database handle");
               sqlite3_busy_timeout(found->second.sql, milliseconds);
               return static_cast<int32_t>(ok);
             });
}

int32_t connectionFacts(Environment* env, Handle db, int32_t itemCount, const uint8_t* items, uint8_t* results) {
  return run(
      Call::connectionFacts, env, [&] { return "items=" + listOf(items, itemCount); },
      [&](EnvironmentState& state) {
        const auto found = state.databases.find(db);
        if (found == state.databases.end()) return fail(state, badHandle, "unknown database handle");
        // Null arrays are accepted when there are no items to answer.
        if (itemCount < 0 || (itemCount > 0 && (items == nullptr || results == nullptr))) {
          return fail(state, badArgument, "no items to answer");
        }
        for (int32_t i = 0; i < itemCount; ++i) {
          // One answer byte for each item, in the same order; an unknown item gets 0.
          results[i] = items[i] == factBraces ? found->second.braces : items[i] == factMetadata ? found->second.metadata : 0;
        }
        return static_cast<int32_t>(ok);
      });
}

// Also frees the database's requests with their descriptors and cursors, and rolls back an open
// transaction. The caller's copy of the handle is not cleared.
int32_t detach(Environment* env, Handle db) {
  return run(Call::detach, env, [] { return std::string(); }, [&](EnvironmentState& state) {
    if (state.databases.count(db) == 0) return fail(state, badHandle, "unknown database handle");
    dropDatabase(state, db);
    return static_cast<int32_t>(ok);
  });
}

// Starts a transaction on the database of the first record; further records are not looked at. A
// database holds one transaction at a time.
int32_t startTransaction(Environment* env, Handle* txn, int32_t recordCount, const TransactionRecord* records) {
  return run(
      Call::startTransaction, env,
      [&] {
        if (records == nullptr || recordCount < 1) return std::string("records=0");
        return "records=" + std::to_string(recordCount) + " options=" + listOf(records[0].options, records[0].optionCount);
      },
      [&](EnvironmentState& state) {
        if (txn == nullptr || records == nullptr || recordCount < 1) return fail(state, badArgument, "no transaction record");
        const auto found = state.databases.find(records[0].db);
        if (found == state.databases.end()) return fail(state, badHandle, "unknown database handle");
        if (found->second.txn != 0) return fail(state, wrongOrder, "a transaction is open on the database already");
        // A plain BEGIN takes no lock yet, so a locked database shows up at a later statement and
        // not here.
        if (sqlite3_exec(found->second.sql, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
          return sqlFailure(state, found->second.sql);
        }
        const Handle id = newHandle();
        found->second.txn = id;
        // The way back from transaction to database, which endTransaction needs because it is
        // given the transaction handle alone.
        state.transactions[id] = found->first;
        *txn = id;
        return static_cast<int32_t>(ok);
      });
}

// Mode 0 commits and any other mode rolls back.
int32_t endTransaction(Environment* env, Handle* txn, int32_t mode) {
  return run(Call::endTransaction, env, [&] { return "mode=" + std::to_string(mode); }, [&](EnvironmentState& state) {
    if (txn == nullptr) return fail(state, badArgument, "no transaction handle");
    const auto found = state.transactions.find(*txn);
    if (found == state.transactions.end()) return fail(state, badHandle, "unknown transaction handle");
    Database& db = state.databases[found->second];
    // The end of a transaction ends its cursors.
    for (auto& [handle, request] : state.requests) {
      if (request.txn != *txn) continue;
      // Stops the transaction's statements before the COMMIT or ROLLBACK runs. The cursors stay in
      // the map, marked as ended, until the caller closes them.
      sqlite3_reset(request.statement);
      const auto cursor = state.cursors.find(request.cursor);
      if (cursor != state.cursors.end()) cursor->second.ended = true;
    }
    const int rc = sqlite3_exec(db.sql, mode == 0 ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    // After a failure, such as a busy database, the transaction and its handle remain, so the call
    // can be repeated. The cursors are already ended by then.
    if (rc != SQLITE_OK) return sqlFailure(state, db.sql);
    db.txn = 0;
    state.transactions.erase(found);
    *txn = 0;
    return static_cast<int32_t>(ok);
  });
}

int32_t prepareSql(Environment* env, Handle db, Handle txn, const char* text, Handle* request, Descriptor** descriptor) {
  return run(Call::prepareSql, env, [&] { return "text=" + orNull(text); }, [&](EnvironmentState& state) {
    const int32_t checked = checkPrepare(state, db, txn, request, descriptor);
    if (checked != ok) return checked;
    if (text == nullptr) return fail(state, badArgument, "no SQL text");
    std::string sqlText = trimmed(text);
    // Removes one pair of enclosing braces: "{select 1}" is prepared as "select 1".
    if (sqlText.size() >= 2 && sqlText.front() == '{' && sqlText.back() == '}') {
      sqlText = sqlText.substr(1, sqlText.size() - 2);
    }
    sqlite3* sql = state.databases[db].sql;
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(sql, sqlText.c_str(), -1, &st, &tail) != SQLITE_OK) return sqlFailure(state, sql);
    // Blank text or a lone comment is no error to SQLite, which then returns a null statement.
    if (st == nullptr) return fail(state, badArgument, "the SQL text holds no statement");
    // tail points behind the first statement. One extra semicolon is tolerated, so "SELECT 1;;"
    // passes, but a second statement or a trailing comment is refused. No request owns the
    // statement yet, so it has to be finalized here.
    if (!trimmed(tail != nullptr ? tail : "").empty() && trimmed(tail) != ";") {
      sqlite3_finalize(st);
      return fail(state, badArgument, "the SQL text holds more than one statement");
    }
    std::vector<ColumnSpec> specs;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      // An expression has no declared type, so SQLite gives null and the column becomes counted
      // text.
      ColumnSpec s = specOfDeclaredType(sqlite3_column_decltype(st, i));
      const char* table = sqlite3_column_table_name(st, i);
      int notNull = 0;
      // A column that is no plain table column has no table name and stays marked as nullable. For
      // the others the NOT NULL of the table definition decides.
      if (table != nullptr &&
          sqlite3_table_column_metadata(sql, sqlite3_column_database_name(st, i), table, sqlite3_column_origin_name(st, i),
                                        nullptr, nullptr, &notNull, nullptr, nullptr) == SQLITE_OK) {
        s.nullable = notNull ? 0 : 1;
      }
      specs.push_back(s);
    }
    return addRequest(state, db, txn, st, std::move(specs), request, descriptor);
  });
}

// Offers catalogs, schemas and tables as ordinary requests, to be fetched like any SQL statement.
int32_t prepareList(Environment* env, Handle db, Handle txn, int32_t, const char* catalog, const char* schema, int32_t,
                    int32_t kind, Handle* request, Descriptor** descriptor) {
  return run(
      Call::prepareList, env,
      [&] { return "catalog=" + orNull(catalog) + " schema=" + orNull(schema) + " kind=" + std::to_string(kind); },
      [&](EnvironmentState& state) {
        const int32_t checked = checkPrepare(state, db, txn, request, descriptor);
        if (checked != ok) return checked;
        // SQLite has catalogs (its attached databases) but no schemas below them.
        const bool anySchema = schema == nullptr || *schema == '\0';
        switch (kind) {
          case listCatalogs:
            return prepareStatement(state, db, txn, "SELECT seq, name FROM pragma_database_list WHERE name <> 'temp'", {},
                                    {kNumber, kName}, request, descriptor);
          // WHERE 0 gives a list without rows but with the right columns, so the caller can bind
          // and fetch as usual. The schema list below does the same.
          case listOther:
            return prepareStatement(state, db, txn, "SELECT 0, '' WHERE 0", {}, {kNumber, kName}, request, descriptor);
          case listSchemas:
            return prepareStatement(state, db, txn, "SELECT 0, '', '' WHERE 0", {}, {kNumber, kName, kName}, request,
                                    descriptor);
          // A null catalog lists the tables of all attached databases. Naming a schema binds "0"
          // to ?2, which is false, so the list comes out empty. The ESCAPE clauses make the
          // underscores literal, since LIKE would otherwise match any character there.
          case listTables:
            return prepareStatement(state, db, txn,
                                    "SELECT 0, schema, '', name, '', CASE type WHEN 'view' THEN 2 ELSE 1 END "
                                    "FROM pragma_table_list WHERE (?1 IS NULL OR schema = ?1) AND ?2 AND "
                                    "schema <> 'temp' AND type IN ('table', 'view') AND "
                                    "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE 'qorvat\\_%' ESCAPE '\\' "
                                    "ORDER BY schema, name",
                                    {catalog, anySchema ? "1" : "0"}, {kNumber, kName, kName, kName, kName, kNumber},
                                    request, descriptor);
          default:
            return fail(state, badArgument, "unknown list kind " + std::to_string(kind));
        }
      });
}

int32_t prepareColumnList(Environment* env, Handle db, Handle txn, int32_t, const char* catalog, const char* schema,
                          const char* quotedTable, int32_t, Handle* request, Descriptor** descriptor) {
  return run(
      Call::prepareColumnList, env,
      [&] { return "catalog=" + orNull(catalog) + " schema=" + orNull(schema) + " table=" + orNull(quotedTable); },
      [&](EnvironmentState& state) {
        const int32_t checked = checkPrepare(state, db, txn, request, descriptor);
        if (checked != ok) return checked;
        const std::string quoted = quotedTable != nullptr ? quotedTable : "";
        // The length test keeps a single quote character from passing as both the opening and the
        // closing quote.
        if (quoted.size() < 2 || quoted.front() != '\'' || quoted.back() != '\'') {
          return fail(state, badArgument, "the table name is not in single quotes");
        }
        const std::string table = quoted.substr(1, quoted.size() - 2);
        const bool anySchema = schema == nullptr || *schema == '\0';
        // The qorvat_type functions put each declared type through specOfDeclaredType, so the list
        // agrees with what prepareSql reports. A missing or empty catalog means main. The length
        // column takes 4 bytes, because a length can reach 4 + 65535 = 65539, too much for a
        // 2-byte integer.
        return prepareStatement(
            state, db, txn,
            "SELECT cid, name, qorvat_type_code(type), qorvat_type_length(type), qorvat_type_scale(type), "
            "NOT \"notnull\" FROM pragma_table_info(?1, ?2) WHERE ?3 ORDER BY cid",
            {table.c_str(), catalog != nullptr && *catalog != '\0' ? catalog : "main", anySchema ? "1" : "0"},
            {kNumber, kName, kNumber, fixedSpec(5, 4), kNumber, kNumber}, request, descriptor);
      });
}

// Starts a pass over the request's rows, one cursor at a time. The query itself first runs in
// fetch.
int32_t openCursor(Environment* env, Handle request, Handle* cursor, int32_t optionCount, const uint8_t* options) {
  return run(Call::openCursor, env, [&] { return "options=" + listOf(options, optionCount); }, [&](EnvironmentState& state) {
    if (cursor == nullptr) return fail(state, badArgument, "no place for the cursor");
    const auto found = state.requests.find(request);
    if (found == state.requests.end()) return fail(state, badHandle, "unknown request handle");
    Request& r = found->second;
    if (r.cursor != 0) return fail(state, wrongOrder, "the request has an open cursor");
    if (r.descriptor == nullptr) return fail(state, wrongOrder, "the request's descriptor has been freed");
    // Each column needs both buffers before the cursor opens, because fetch writes through the
    // pointers without testing them.
    for (int32_t i = 0; i < r.descriptor->entryCount; ++i) {
      if (r.descriptor->columns[i].data == nullptr || r.descriptor->columns[i].nullIndicator == nullptr) {
        return fail(state, wrongOrder, "column " + std::to_string(i) + " has no buffers");
      }
    }
    // Makes the first fetch begin at the first row again, whatever an earlier cursor did.
    sqlite3_reset(r.statement);
    const Handle id = newHandle();
    Cursor c;
    c.request = request;
    state.cursors.emplace(id, c);
    r.cursor = id;
    *cursor = id;
    return static_cast<int32_t>(ok);
  });
}

// Just marks the cursor as ready for fetch; mode is traced and not used otherwise.
int32_t setUpCursor(Environment* env, Handle cursor, int32_t mode) {
  return run(Call::setUpCursor, env, [&] { return "mode=" + std::to_string(mode); }, [&](EnvironmentState& state) {
    const auto found = state.cursors.find(cursor);
    if (found == state.cursors.end()) return fail(state, badHandle, "unknown cursor handle");
    found->second.setUp = true;
    return static_cast<int32_t>(ok);
  });
}

// Steps the statement by one row and stores its columns in the caller's buffers. Each call gives
// one row, whatever rows says; rows and mode are just traced.
int32_t fetch(Environment* env, Handle cursor, Descriptor* descriptor, int32_t rows, int32_t mode) {
  return run(
      Call::fetch, env, [&] { return "rows=" + std::to_string(rows) + " mode=" + std::to_string(mode); },
      [&](EnvironmentState& state) {
        const auto found = state.cursors.find(cursor);
        if (found == state.cursors.end()) return fail(state, badHandle, "unknown cursor handle");
        Cursor& c = found->second;
        if (!c.setUp || c.ended) return fail(state, wrongOrder, "the cursor is not ready to fetch");
        Request& r = state.requests[c.request];
        // Null is tested separately, because a freed descriptor is null in the request as well and
        // the two would match.
        if (descriptor == nullptr || descriptor != r.descriptor) return fail(state, badArgument, "not the request's descriptor");
        // The blob ids of the previous row end here, even when no further row follows, so a caller
        // must read them before the next fetch.
        releaseBlobs(state, c);
        // Stepping a finished statement again would make SQLite restart it and return the first
        // row once more.
        if (c.exhausted) return static_cast<int32_t>(noMoreRows);
        sqlite3* sql = state.databases[r.db].sql;
        const int rc = sqlite3_step(r.statement);
        if (rc == SQLITE_DONE) {
          c.exhausted = true;
          return static_cast<int32_t>(noMoreRows);
        }
        if (rc != SQLITE_ROW) return sqlFailure(state, sql);
        int32_t result = ok;
        // Bounded by both counts, since entryCount lies in a block the caller can write to while
        // specs is the request's own copy.
        for (int32_t i = 0; i < descriptor->entryCount && i < static_cast<int32_t>(r.specs.size()); ++i) {
          Column& column = descriptor->columns[i];
          // A NULL clears the buffer and sets the indicator to 1, and storeValue is not called for
          // it.
          if (sqlite3_column_type(r.statement, i) == SQLITE_NULL) {
            std::memset(column.data, 0, static_cast<size_t>(bufferSize(column.length)));
            *column.nullIndicator = 1;
            continue;
          }
          *column.nullIndicator = 0;
          Stored stored = storeValue(r.statement, i, r.specs[static_cast<size_t>(i)], column.data);
          if (stored.isBlob) {
            // The column receives a 4-byte id in place of the text, and the caller reads the text
            // through openBlob and readBlob.
            const uint32_t id = newHandle();
            state.blobs[id].bytes = std::move(stored.blobText);
            c.blobs.push_back(id);
            std::memcpy(column.data, &id, sizeof id);
          }
          // A bad value does not stop the row, so the remaining columns are still stored. badValue
          // outranks truncated whatever the column order; each bad value queues a message, but
          // only the first cut one does.
          if (stored.result == Store::badValue) {
            result = fail(state, badValue, "the value of column " + std::to_string(i) + " does not fit its type");
          } else if (stored.result == Store::truncated && result == ok) {
            result = truncated;
            state.messages.push_back("the value of column " + std::to_string(i) + " was cut to its length");
          }
        }
        return result;
      });
}

// Stops further fetches but keeps the cursor, its blobs and its hold on the request. closeCursor
// must follow before the request can open another.
int32_t endCursor(Environment* env, Handle cursor) {
  return run(Call::endCursor, env, [] { return std::string(); }, [&](EnvironmentState& state) {
    const auto found = state.cursors.find(cursor);
    if (found == state.cursors.end()) return fail(state, badHandle, "unknown cursor handle");
    found->second.ended = true;
    return static_cast<int32_t>(ok);
  });
}

int32_t closeCursor(Environment* env, Handle* cursor) {
  const int32_t result = run(Call::closeCursor, env, [] { return std::string(); }, [&](EnvironmentState& state) {
    if (cursor == nullptr || state.cursors.count(*cursor) == 0) return fail(state, badHandle, "unknown cursor handle");
    dropCursor(state, *cursor);
    return static_cast<int32_t>(ok);
  });
  // The caller's handle is cleared even when the call failed, an injected fault included.
  // freeDescriptor and freeRequest treat theirs the same way.
  if (cursor != nullptr) *cursor = 0;
  return result;
}

// Looks for the pointer among the environment's requests and frees it only on a match, so an
// unknown pointer is never followed. The request lives on, but openCursor and fetch refuse it from
// then on.
int32_t freeDescriptor(Environment* env, Descriptor** descriptor) {
  const int32_t result = run(Call::freeDescriptor, env, [] { return std::string(); }, [&](EnvironmentState& state) {
    if (descriptor == nullptr || *descriptor == nullptr) return fail(state, badHandle, "no descriptor");
    for (auto& [handle, request] : state.requests) {
      if (request.descriptor != *descriptor) continue;
      dropDescriptor(request);
      return static_cast<int32_t>(ok);
    }
    return fail(state, badHandle, "unknown descriptor");
  });
  if (descriptor != nullptr) *descriptor = nullptr;
  return result;
}

// Closes the request's cursor and frees its descriptor too, if still there, so the caller's
// descriptor pointer must not be used afterwards.
int32_t freeRequest(Environment* env, Handle* request) {
  const int32_t result = run(Call::freeRequest, env, [] { return std::string(); }, [&](EnvironmentState& state) {
    if (request == nullptr || state.requests.count(*request) == 0) return fail(state, badHandle, "unknown request handle");
    dropRequest(state, *request);
    return static_cast<int32_t>(ok);
  });
  if (request != nullptr) *request = 0;
  return result;
}

// Opening a blob again rewinds it to the start.
int32_t openBlob(Environment* env, uint32_t blob, int32_t, int32_t) {
  return run(Call::openBlob, env, [] { return std::string(); }, [&](EnvironmentState& state) {
    const auto found = state.blobs.find(blob);
    if (found == state.blobs.end()) return fail(state, badHandle, "unknown blob " + std::to_string(blob));
    found->second.open = true;
    found->second.position = 0;
    return static_cast<int32_t>(ok);
  });
}

// Copies the next piece and moves position on. With 10 bytes and a size of 4 the counts are 4, 4,
// 2 and then 0, so a count of 0 with ok marks the end.
int32_t readBlob(Environment* env, uint32_t blob, int32_t size, int32_t* count, char* buffer) {
  return run(Call::readBlob, env, [&] { return "size=" + std::to_string(size); }, [&](EnvironmentState& state) {
    const auto found = state.blobs.find(blob);
    if (found == state.blobs.end()) return fail(state, badHandle, "unknown blob " + std::to_string(blob));
    Blob& b = found->second;
    if (!b.open) return fail(state, wrongOrder, "the blob is not open");
    if (count == nullptr || buffer == nullptr || size < 0) return fail(state, badArgument, "no buffer for the blob");
    const size_t left = b.bytes.size() - b.position;
    const size_t n = left < static_cast<size_t>(size) ? left : static_cast<size_t>(size);
    std::memcpy(buffer, b.bytes.data() + b.position, n);
    b.position += n;
    *count = static_cast<int32_t>(n);
    return static_cast<int32_t>(ok);
  });
}

// Blocks reading until the next openBlob. The bytes stay until the cursor fetches again or is
// closed.
int32_t closeBlob(Environment* env, uint32_t blob) {
  return run(Call::closeBlob, env, [] { return std::string(); }, [&](EnvironmentState& state) {
    const auto found = state.blobs.find(blob);
    if (found == state.blobs.end()) return fail(state, badHandle, "unknown blob " + std::to_string(blob));
    found->second.open = false;
    return static_cast<int32_t>(ok);
  });
}

// Arms one fault for a kind of call, in whichever environment it comes next, and replaces one
// armed before. With after = 2 two calls pass and the third is hit.
void injectFault(Call call, int32_t code, const std::string& message, int32_t after) {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  lib.faults[call] = Fault{code, message, after};
}

void clearFaults() {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  lib.faults.clear();
}

// Switching on starts an empty trace, even when tracing was on already. Switching off keeps the
// records for trace to return.
void setTracing(bool on) {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  lib.tracing = on;
  if (on) lib.trace.clear();
}

// Returns a copy made under the lock, so later calls do not change it.
std::vector<CallRecord> trace() {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  return lib.trace;
}

// Adds up the live objects of all environments. Descriptors are counted through their requests,
// where a freed one is null. An environment that has been ended adds nothing.
Counts liveCounts() {
  Library& lib = library();
  std::lock_guard<std::mutex> guard(lib.lock);
  Counts c{};
  for (const auto& [env, state] : lib.environments) {
    c.databases += static_cast<int32_t>(state.databases.size());
    c.transactions += static_cast<int32_t>(state.transactions.size());
    c.requests += static_cast<int32_t>(state.requests.size());
    for (const auto& [handle, request] : state.requests) c.descriptors += request.descriptor != nullptr ? 1 : 0;
    c.cursors += static_cast<int32_t>(state.cursors.size());
    c.blobs += static_cast<int32_t>(state.blobs.size());
  }
  return c;
}

}  // namespace platform::qorvat
