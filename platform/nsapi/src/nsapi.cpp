/*
 * Implements the server functions a plug-in calls, over the Session and Request its host hands in.
 * Body reads drain the session's buffered bytes before turning to the connection; writes and the
 * response start go straight to the connection. The session and request carry the progress between
 * calls: the read position, the looked-up host name and whether the response has started. The
 * version text is the one process-wide state here and has its own lock.
 */
#include "platform/nsapi.h"

#include <algorithm>
#include <mutex>

namespace platform::nsapi {

namespace {

struct VersionState {
  std::mutex lock;
  std::string text = "fgwhttpd";
};

VersionState& versionState() {
  static VersionState* state = new VersionState;  // never destroyed: plug-ins may ask during exit
  return *state;
}

}  // namespace

const char* ParameterBlock::findValue(std::string_view name) const {
  for (const Entry& entry : entries_)
    if (entry.first == name) return entry.second.c_str();
  return nullptr;
}

void ParameterBlock::insert(std::string name, std::string value) {
  entries_.emplace_back(std::move(name), std::move(value));
}

bool ParameterBlock::remove(std::string_view name) {
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.first == name; });
  if (found == entries_.end()) return false;
  entries_.erase(found);
  return true;
}

int requestHeader(const char* name, const char** value, Session*, Request* rq) {
  // Checked apart from the other arguments, because *value is set to null before those can fail.
  if (value == nullptr) return REQ_ABORTED;
  *value = nullptr;
  if (name == nullptr || rq == nullptr) return REQ_ABORTED;
  *value = rq->headers.findValue(name);
  return *value != nullptr ? REQ_PROCEED : REQ_ABORTED;
}

int netbufRead(Session* sn, char* buffer, int size) {
  if (sn == nullptr || buffer == nullptr || size <= 0) return IO_ERROR;
  // The min keeps the unsigned subtraction from wrapping: with 3 bytes and position 5 it gives 3 -
  // 3 = 0, not a huge count.
  const size_t buffered = sn->inputBuffer.size() - std::min(sn->inputPosition, sn->inputBuffer.size());
  if (buffered > 0) {
    // A read never mixes sources: with 3 bytes buffered and 16 asked for, it returns 3 and the
    // next call goes to the connection.
    const size_t count = std::min(buffered, static_cast<size_t>(size));
    sn->inputBuffer.copy(buffer, count, sn->inputPosition);
    sn->inputPosition += count;
    return static_cast<int>(count);
  }
  if (sn->connection == nullptr) return IO_EOF;
  return sn->connection->read(buffer, size);
}

int netWrite(Session* sn, const char* data, int size) {
  // Null data is accepted with size 0, but a missing connection is an error even then.
  if (sn == nullptr || sn->connection == nullptr || (data == nullptr && size > 0)) return IO_ERROR;
  if (size <= 0) return 0;
  return sn->connection->write(data, size);
}

void protocolStatus(Session*, Request* rq, int status, const char* reason) {
  if (rq == nullptr) return;
  rq->status = status;
  rq->reason = reason != nullptr ? reason : "";
}

int protocolStartResponse(Session* sn, Request* rq) {
  if (sn == nullptr || rq == nullptr || sn->connection == nullptr) return REQ_ABORTED;
  if (rq->responseStarted) return REQ_NOACTION;
  // Set before the attempt, so a start that failed is not repeated either: the next call returns
  // REQ_NOACTION.
  rq->responseStarted = true;
  // Status 0 means that none was set and is sent as 200.
  const int status = rq->status != 0 ? rq->status : PROTOCOL_OK;
  return sn->connection->startResponse(status, rq->reason, rq->srvhdrs) ? REQ_PROCEED : REQ_ABORTED;
}

const char* sessionDns(Session* sn) {
  if (sn == nullptr) return nullptr;
  if (!sn->dnsLookedUp && sn->connection != nullptr) {
    sn->dnsName = sn->connection->lookUpHostName();
    // A flag of its own, since an empty name is also a result and must not cause another lookup.
    // Without a connection it stays false, so a later call can still look up.
    sn->dnsLookedUp = true;
  }
  return sn->dnsName.empty() ? nullptr : sn->dnsName.c_str();
}

const char* systemVersion() {
  VersionState& state = versionState();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.text.c_str();
}

void setSystemVersion(const std::string& text) {
  VersionState& state = versionState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.text = text;
}

}  // namespace platform::nsapi
