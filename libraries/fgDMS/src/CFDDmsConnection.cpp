/*
 * Drives one database attachment through the qorvat layer, from connecting to reading column
 * texts. The calls build on one another: connect, startTransaction, a prepare method, openRequest,
 * fetch with getColumnData, closeRequest, commitTransaction, disconnect. The handles in State
 * record how far that sequence has come, and several methods throw CCOLogicException when a handle
 * they need is still zero. Failures of the database layer go to the handler instead and are
 * remembered in connectionError_, which the pool reads when the connection is released.
 */
#include "CFDDmsConnection.h"

#include <cstring>
#include <vector>

#include "CCOLogicException.h"
#include "FCMessageIds.h"
#include "UCOStringUtils.h"
#include "UFCUtility.h"
#include "UFDColumnText.h"
#include "UFDDmsEnvironment.h"
#include "UFDTextBlob.h"
#include "platform/qorvat.h"

namespace qv = platform::qorvat;

namespace {

constexpr const char* kSource = "CFDDmsConnection";

// List kinds of the database layer by metadata type.
int32_t listKind(CFDDmsConnection::metadataType type) {
  switch (type) {
    case CFDDmsConnection::mdOther:
      return qv::listOther;
    case CFDDmsConnection::mdSchemas:
      return qv::listSchemas;
    case CFDDmsConnection::mdTables:
      return qv::listTables;
    // A value the switch does not name is listed as catalogs too.
    default:
      return qv::listCatalogs;
  }
}

// An empty name is passed on as null. The pointer belongs to text, so it is good only while that
// string lives unchanged.
const char* orNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// An ini template may hold up to two "%s" places (and "%%"); anything else cannot be filled safely.
bool fillableTemplate(const std::string& text) {
  // connect gives the formatter two strings, so a third place would read an argument that is not
  // there. "%s/%s" passes with two places and "100%%" with none, while "%d" and a single "%" at
  // the end are refused.
  int places = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 >= text.size()) return false;
    // Stepping over the character after the percent sign makes "%%s" an escaped percent followed
    // by a plain s, not a place.
    const char next = text[++i];
    if (next == '%') continue;
    if (next != 's') return false;
    ++places;
  }
  return places <= 2;
}

struct Entry {
  std::string node, type, templ;
};

// Cuts the value at its first three semicolons and ignores what stands before the first. The
// template is the whole rest and may hold semicolons itself: "x;LOCAL;T;u=%s;p=%s" gives node
// LOCAL, type T and template "u=%s;p=%s". With fewer than three semicolons the result is false and
// entry stays untouched.
bool splitEntry(const std::string& value, Entry& entry) {
  const size_t first = value.find(';');
  if (first == std::string::npos) return false;
  const size_t second = value.find(';', first + 1);
  if (second == std::string::npos) return false;
  const size_t third = value.find(';', second + 1);
  if (third == std::string::npos) return false;
  entry.node = value.substr(first + 1, second - first - 1);
  entry.type = value.substr(second + 1, third - second - 1);
  entry.templ = value.substr(third + 1);
  return true;
}

}  // namespace

// Zero in a handle, or null in descriptor, means that the step has not been done or has been
// undone. The methods test these values to enforce their order, so whoever ends a step must also
// reset them.
struct CFDDmsConnection::State {
  qv::Handle db = 0;
  qv::Handle txn = 0;
  qv::Handle request = 0;
  qv::Descriptor* descriptor = nullptr;
  qv::Handle cursor = 0;
  // The column buffers the connection gives to the descriptor; freed with it or with the state.
  std::vector<std::vector<unsigned char>> buffers;
};

CFDDmsConnection::CFDDmsConnection()
    : state_(new State), useBraces_(true), metadataSupported_(true), connectionError_(false) {}

// Frees the state and its column buffers but makes no call to the database layer; detaching is
// left to disconnect.
CFDDmsConnection::~CFDDmsConnection() { delete state_; }

// Reports the code and turns it into a bool. A bad code also sets connectionError_, whatever the
// severity, and nothing in this class sets it back, so even a failed commit that is reported as a
// warning makes the pool drop the connection on its last release.
bool CFDDmsConnection::check(int32_t code, ICOErrorHandler::Severity severity, ICOErrorHandler& handler) const {
  const bool good = UFDDmsEnvironment::check(code, severity, handler);
  if (!good) connectionError_ = true;
  return good;
}

bool CFDDmsConnection::connect(const std::string& database, const std::string& userId, const std::string& password,
                               const std::string&, ICOErrorHandler& handler) {
  if (!UFDDmsEnvironment::ensure(handler)) return false;
  // A second connect would overwrite the handle of the live attachment, which could then no longer
  // be detached.
  if (state_->db != 0) throw CCOLogicException(kSource, 269);
  std::string value;
  Entry entry;
  // The order matters: the value must be found before it is split, and split before its template
  // is tested. A failure at any of the three gives the same message.
  if (!UFDDmsEnvironment::databaseEntry(database, value) || !splitEntry(value, entry) ||
      !fillableTemplate(entry.templ)) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, IDS_DMS_DATABASE_UNDEFINED, database.c_str());
    return false;
  }
  // With neither user nor password the template is used as it stands, without formatting, so a
  // "%%" in it is not reduced to "%".
  std::string filled = entry.templ;
  if (!userId.empty() && !password.empty()) {
    UCOStringUtils::sprintf(filled, entry.templ.c_str(), userId.c_str(), password.c_str());
  } else if (!userId.empty() || !password.empty()) {
    // The one value given fills the first place and an empty string the second, so a template with
    // two places still has its two arguments.
    UCOStringUtils::sprintf(filled, entry.templ.c_str(), userId.empty() ? password.c_str() : userId.c_str(), "");
  }
  // A node other than LOCAL is put in front with an exclamation mark: node N1 and filled text
  // "abc" give "N1!abc".
  const std::string connectText = (UCOStringUtils::cmpNoCase(entry.node, "LOCAL") ? "" : entry.node + "!") + filled;

  qv::Environment* env = UFDDmsEnvironment::block();
  // Entries of type QS attach to the SQL environment by a fixed name; the database name and the
  // connect text play no part in that call.
  const bool sqlEnvironment = UCOStringUtils::cmpNoCase(entry.type, "QS");
  const int32_t attached =
      sqlEnvironment ? qv::attach(env, "SQL-Environment", "!", 0, 0, "", 0, &state_->db, 0, 0)
                     : qv::attach(env, database.c_str(), connectText.c_str(), 0, 0, entry.type.c_str(), 0, &state_->db, 0, 0);
  if (!check(attached, ICOErrorHandler::ecoError, handler)) return false;

  const uint8_t items[2] = {qv::factBraces, qv::factMetadata};
  // The zeros count as "no" for an answer the call does not fill in, since both flags are read
  // before the result is checked.
  uint8_t results[2] = {0, 0};
  const int32_t facts = qv::connectionFacts(env, state_->db, 2, items, results);
  useBraces_ = results[0] != 0;
  metadataSupported_ = results[1] != 0;
  if (check(facts, ICOErrorHandler::ecoError, handler)) return true;
  // Nobody disconnects a connection whose connect failed, so it must not stay attached.
  check(qv::detach(env, state_->db), ICOErrorHandler::ecoError, handler);
  // Back to zero, so that a later connect on this object does not throw.
  state_->db = 0;
  return false;
}

bool CFDDmsConnection::disconnect(ICOErrorHandler& handler) {
  if (!UFDDmsEnvironment::ensure(handler)) return false;
  const int32_t result = qv::detach(UFDDmsEnvironment::block(), state_->db);
  // The handle is dropped whether or not the detach succeeded, so the object can connect again.
  state_->db = 0;
  return check(result, ICOErrorHandler::ecoError, handler);
}

bool CFDDmsConnection::setQueryTimeout(int32_t milliseconds, ICOErrorHandler& handler) {
  if (!UFDDmsEnvironment::ensure(handler)) return false;
  if (state_->db == 0) throw CCOLogicException(kSource, __LINE__);
  return check(qv::setLockWait(UFDDmsEnvironment::block(), state_->db, milliseconds), ICOErrorHandler::ecoError,
               handler);
}

bool CFDDmsConnection::startTransaction(ICOErrorHandler& handler) {
  if (!UFDDmsEnvironment::ensure(handler)) return false;
  // One transaction at a time: starting another would overwrite the handle that commitTransaction
  // needs.
  if (state_->db == 0 || state_->txn != 0) throw CCOLogicException(kSource, 404);
  const uint8_t options[2] = {1, 56};
  const qv::TransactionRecord record{0, state_->db, 2, options};
  return check(qv::startTransaction(UFDDmsEnvironment::block(), &state_->txn, 1, &record), ICOErrorHandler::ecoError,
               handler);
}

bool CFDDmsConnection::commitTransaction(ICOErrorHandler& handler) {
  if (!UFDDmsEnvironment::ensure(handler)) return false;
  if (state_->txn == 0) throw CCOLogicException(kSource, 439);
  const int32_t result = qv::endTransaction(UFDDmsEnvironment::block(), &state_->txn, 0);
  // Cleared even when the commit failed; otherwise the next startTransaction would throw.
  state_->txn = 0;
  return check(result, ICOErrorHandler::ecoWarning, handler);
}

bool CFDDmsConnection::prepareSqlRequest(const std::string& sql, ICOErrorHandler& handler) {
  if (!UFDDmsEnvironment::ensure(handler)) return false;
  if (state_->txn == 0) throw CCOLogicException(kSource, 461);
  std::string text;
  // A leading exclamation mark asks for the text as it stands: "!abc" is sent as "abc" even when
  // braces are in use, while a plain "abc" becomes "{abc}".
  if (!sql.empty() && sql[0] == '!') {
    text = sql.substr(1);
  } else if (useBraces_) {
    text = "{" + sql + "}";
  } else {
    text = sql;
  }
  return check(qv::prepareSql(UFDDmsEnvironment::block(), state_->db, state_->txn, text.c_str(), &state_->request,
                              &state_->descriptor),
               ICOErrorHandler::ecoError, handler);
}

bool CFDDmsConnection::prepareMetaDataTablesRequest(const std::string& catalog, const std::string& schema,
                                                    metadataType type, ICOErrorHandler& handler) {
  if (!UFDDmsEnvironment::ensure(handler)) return false;
  // The last request must have been closed, because preparing writes over both the request handle
  // and the descriptor.
  if (state_->request != 0 || state_->txn == 0) throw CCOLogicException(kSource, 505);
  return check(qv::prepareList(UFDDmsEnvironment::block(), state_->db, state_->txn, 0, orNull(catalog), orNull(schema),
                               0, listKind(type), &state_->request, &state_->descriptor),
               ICOErrorHandler::ecoError, handler);
}

bool CFDDmsConnection::prepareMetaDataTableColumnsRequest(const std::string& catalog, const std::string& schema,
                                                          const std::string& table, ICOErrorHandler& handler) {
  if (!UFDDmsEnvironment::ensure(handler)) return false;
  if (state_->request != 0 || state_->txn == 0) throw CCOLogicException(kSource, 556);
  const std::string quoted = "'" + table + "'";
  return check(qv::prepareColumnList(UFDDmsEnvironment::block(), state_->db, state_->txn, 0, orNull(catalog),
                                     orNull(schema), quoted.c_str(), 1, &state_->request, &state_->descriptor),
               ICOErrorHandler::ecoError, handler);
}

void CFDDmsConnection::giveColumnBuffers() {
  qv::Descriptor* d = state_->descriptor;
  // The outer vector gets its final size before a buffer address is handed out. A negative entry
  // count gives no buffers.
  state_->buffers.assign(static_cast<size_t>(d->entryCount > 0 ? d->entryCount : 0), {});
  for (int32_t i = 0; i < d->entryCount; ++i) {
    // Whole words are read from every buffer, so none is shorter than eight bytes; the last
    // byte is the null indicator.
    const int32_t length = d->columns[i].length;
    std::vector<unsigned char>& buffer = state_->buffers[static_cast<size_t>(i)];
    buffer.assign(static_cast<size_t>(length > 8 ? length : 8) + 1, 0);
    // A column of length 4 gets 9 bytes with the indicator at index 8; one of length 20 gets 21
    // with the indicator at index 20. The zero fill makes a fresh indicator read as "not null".
    d->columns[i].data = buffer.data();
    d->columns[i].nullIndicator = buffer.data() + buffer.size() - 1;
  }
}

// Takes the addresses out of the descriptor before their memory goes, which is also how
// getColumnData can tell that no row is there. It must run before freeDescriptor, since it still
// writes to the columns.
void CFDDmsConnection::freeColumnBuffers() {
  qv::Descriptor* d = state_->descriptor;
  for (int32_t i = 0; d != nullptr && i < d->entryCount && i < static_cast<int32_t>(state_->buffers.size()); ++i) {
    d->columns[i].data = nullptr;
    d->columns[i].nullIndicator = nullptr;
  }
  state_->buffers.clear();
}

// Needs a prepared request. On a failed open or set-up it undoes the preparation as well, so the
// caller must prepare again and must not call closeRequest; CFDDmsRequest follows this by closing
// only what was opened.
bool CFDDmsConnection::openRequest(ICOErrorHandler& handler) {
  if (!UFDDmsEnvironment::ensure(handler)) return false;
  if (state_->request == 0 || state_->descriptor == nullptr) throw CCOLogicException(kSource, 590);
  qv::Environment* env = UFDDmsEnvironment::block();
  giveColumnBuffers();
  const uint8_t options[3] = {1, 51, 53};
  if (check(qv::openCursor(env, state_->request, &state_->cursor, 3, options), ICOErrorHandler::ecoError, handler)) {
    if (check(qv::setUpCursor(env, state_->cursor, 0), ICOErrorHandler::ecoError, handler)) return true;
    // The failure has been reported by now, so the result of this close is not looked at.
    qv::closeCursor(env, &state_->cursor);
  }
  state_->cursor = 0;
  freeColumnBuffers();
  qv::freeDescriptor(env, &state_->descriptor);
  qv::freeRequest(env, &state_->request);
  return false;
}

// False means either the end of the rows or a failure. The end is taken out before check, so it
// neither reports anything nor marks the connection as failed.
bool CFDDmsConnection::fetch(ICOErrorHandler& handler) {
  if (!UFDDmsEnvironment::ensure(handler)) return false;
  const int32_t result = qv::fetch(UFDDmsEnvironment::block(), state_->cursor, state_->descriptor, 1, 0);
  if (result == qv::noMoreRows) return false;
  return check(result, ICOErrorHandler::ecoWarning, handler);
}

// Without a descriptor the count is zero, which makes getColumnData refuse every column number.
int CFDDmsConnection::getNbColumns() const {
  return state_->descriptor != nullptr ? state_->descriptor->columnCount : 0;
}

void CFDDmsConnection::getColumnData(int column, std::string& text, bool& isNull, ICOErrorHandler& handler) const {
  if (column < 0 || column >= getNbColumns()) throw CCOLogicException(kSource, 841);
  const qv::Column& c = state_->descriptor->columns[column];
  // A column without buffers has no row to read: the request is not open.
  if (column >= state_->descriptor->entryCount || c.data == nullptr || c.nullIndicator == nullptr) {
    throw CCOLogicException(kSource, 841);
  }
  // The indicator counts only for a column declared nullable; for the others the data is read
  // whatever the indicator holds.
  isNull = c.nullable != 0 && *c.nullIndicator == 1;
  if (isNull) {
    text.clear();
    return;
  }
  // Type 18 holds a blob id in the row instead of the text, so its content takes a further read
  // that can fail. The other types are rendered from the buffer alone.
  if (c.type != 18) {
    text = UFDColumnText::render(c);
    return;
  }
  uint32_t blob = 0;
  std::memcpy(&blob, c.data, sizeof blob);
  bool failed = false;
  text = UFDTextBlob::read(blob, handler, failed);
  if (failed) connectionError_ = true;
}

// Works from the cursor back to the request, the reverse of opening. A failed step is reported as
// a warning and does not stop the later ones, so the buffers and handles are given up in any case.
void CFDDmsConnection::closeRequest(ICOErrorHandler& handler) {
  if (!UFDDmsEnvironment::ensure(handler)) return;
  if (state_->cursor == 0) throw CCOLogicException(kSource, 651);
  qv::Environment* env = UFDDmsEnvironment::block();
  check(qv::endCursor(env, state_->cursor), ICOErrorHandler::ecoWarning, handler);
  check(qv::closeCursor(env, &state_->cursor), ICOErrorHandler::ecoWarning, handler);
  freeColumnBuffers();
  qv::freeDescriptor(env, &state_->descriptor);
  check(qv::freeRequest(env, &state_->request), ICOErrorHandler::ecoWarning, handler);
  // The next closeRequest must find zero here and throw, not end the same cursor again.
  state_->cursor = 0;
  state_->descriptor = nullptr;
}

bool CFDDmsConnection::supportsMetadataCall() const { return metadataSupported_; }

bool CFDDmsConnection::getConnectionError() const { return connectionError_; }
