/*
 * Drives the server functions with a scripted connection in place of a real client. The connection
 * hands out a prepared body in small pieces, collects what is written, and counts response starts
 * and lookups, which shows whether a function reached it at all. Tests build their own Session and
 * Request and point the session at the connection, which must outlive its use.
 */
#include "platform/nsapi.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::nsapi;

namespace {

// Public fields are both script and record: a test sets pending, chunk, failWrites and hostName
// beforehand and reads the others afterwards.
class ScriptedConnection : public Connection {
 public:
  std::string pending;  // body bytes still to be read, at most chunk per read
  int chunk = 3;
  bool failWrites = false;
  std::string written;
  int starts = 0;
  int startedStatus = 0;
  std::string startedReason;
  ParameterBlock startedHeaders;
  int lookups = 0;
  std::string hostName;

  int read(char* buffer, int size) override {
    if (pending.empty()) return IO_EOF;
    // The smallest of the three limits wins: 5 pending bytes, a size of 16 and a chunk of 3 give 3
    // bytes, then 2.
    const size_t count = std::min({pending.size(), static_cast<size_t>(size), static_cast<size_t>(chunk)});
    pending.copy(buffer, count);
    pending.erase(0, count);
    return static_cast<int>(count);
  }
  int write(const char* data, int size) override {
    if (failWrites) return IO_ERROR;
    written.append(data, static_cast<size_t>(size));
    return size;
  }
  bool startResponse(int status, const std::string& reason, const ParameterBlock& headers) override {
    ++starts;
    startedStatus = status;
    startedReason = reason;
    // Copied, so a test can look at the headers as they were when the response started.
    startedHeaders = headers;
    return true;
  }
  std::string lookUpHostName() override {
    ++lookups;
    return hostName;
  }
};

}  // namespace

TEST(ParameterBlock, FindsTheFirstOfEqualNamesAndRemovesOneAtATime) {
  ParameterBlock block;
  EXPECT_EQ(block.findValue("a"), nullptr);
  block.insert("a", "1");
  // Differs only in case and must count as another name, neither found nor removed as "a".
  block.insert("A", "upper");
  block.insert("a", "2");
  EXPECT_STREQ(block.findValue("a"), "1");
  EXPECT_STREQ(block.findValue("A"), "upper");
  EXPECT_TRUE(block.remove("a"));
  EXPECT_STREQ(block.findValue("a"), "2");
  EXPECT_TRUE(block.remove("a"));
  EXPECT_FALSE(block.remove("a"));
  // The pair named "A" is what remains.
  ASSERT_EQ(block.entries().size(), 1u);
}

TEST(Nsapi, RequestHeaderReportsAbsenceWithANullValue) {
  Session sn;
  Request rq;
  rq.headers.insert("content-type", "text/plain");
  // Starts non-null so that the failed search below proves the pointer is reset and not just left
  // alone.
  const char* value = "stale";
  EXPECT_EQ(requestHeader("content-type", &value, &sn, &rq), REQ_PROCEED);
  EXPECT_STREQ(value, "text/plain");
  EXPECT_EQ(requestHeader("Content-Type", &value, &sn, &rq), REQ_ABORTED);
  EXPECT_EQ(value, nullptr);
}

TEST(Nsapi, BodyComesFromTheBufferFirstThenFromTheConnection) {
  ScriptedConnection connection;
  connection.pending = "defgh";
  Session sn;
  sn.connection = &connection;
  sn.inputBuffer = "abc";
  std::string body;
  char buffer[16];
  // Takes four calls: "abc" from the buffer, "def" and "gh" from the connection, then 0 at the
  // end, which stops the loop.
  for (int n; (n = netbufRead(&sn, buffer, sizeof buffer)) > 0;) body.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(body, "abcdefgh");
  EXPECT_EQ(netbufRead(&sn, buffer, sizeof buffer), IO_EOF);
  // A size of 0 is an error, not IO_EOF, so it can't be mistaken for the end of the body.
  EXPECT_EQ(netbufRead(&sn, buffer, 0), IO_ERROR);
}

TEST(Nsapi, ResponseStartsOnceWithTheStatusAndHeaders) {
  ScriptedConnection connection;
  Session sn;
  sn.connection = &connection;
  Request rq;
  rq.srvhdrs.insert("content-type", "text/html");
  EXPECT_EQ(protocolStartResponse(&sn, &rq), REQ_PROCEED);
  EXPECT_EQ(connection.startedStatus, PROTOCOL_OK);
  EXPECT_STREQ(connection.startedHeaders.findValue("content-type"), "text/html");
  // Setting a status after the start changes the request but sends nothing more.
  protocolStatus(&sn, &rq, 404, "Gone");
  EXPECT_EQ(protocolStartResponse(&sn, &rq), REQ_NOACTION);
  EXPECT_EQ(connection.starts, 1);

  // The started flag belongs to the request, so a new one on the same session can start its own
  // response.
  Request second;
  protocolStatus(&sn, &second, 302, "Found");
  EXPECT_EQ(protocolStartResponse(&sn, &second), REQ_PROCEED);
  EXPECT_EQ(connection.startedStatus, 302);
  EXPECT_EQ(connection.startedReason, "Found");
}

TEST(Nsapi, WritesPassBytesAndErrorsThrough) {
  ScriptedConnection connection;
  Session sn;
  sn.connection = &connection;
  // The NUL in the middle proves that the size counts and the data isn't treated as a C string.
  const char data[] = {'a', '\0', 'b'};
  EXPECT_EQ(netWrite(&sn, data, 3), 3);
  EXPECT_EQ(connection.written, std::string(data, 3));
  EXPECT_EQ(netWrite(&sn, data, 0), 0);
  connection.failWrites = true;
  EXPECT_EQ(netWrite(&sn, data, 3), IO_ERROR);
  Session unconnected;
  EXPECT_EQ(netWrite(&unconnected, data, 3), IO_ERROR);
}

TEST(Nsapi, HostNameIsLookedUpOncePerSession) {
  ScriptedConnection connection;
  Session sn;
  sn.connection = &connection;
  EXPECT_EQ(sessionDns(&sn), nullptr);
  // The first lookup gave an empty name; the repeat must be answered from the session, leaving the
  // count at 1.
  EXPECT_EQ(sessionDns(&sn), nullptr);
  EXPECT_EQ(connection.lookups, 1);
  // A fresh session is needed, since the first one has already stored its empty result.
  Session named;
  connection.hostName = "client.example";
  named.connection = &connection;
  EXPECT_STREQ(sessionDns(&named), "client.example");
}
