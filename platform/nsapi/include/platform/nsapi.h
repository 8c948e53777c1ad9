#pragma once
// The plug-in interface of the Netscape-style web server: parameter blocks of name/value pairs,
// the session (one client connection) and the request, and the server functions a service
// function calls. The host makes a Session and a Request per request and calls the plug-in's
// service function, exported by name, with them. Host and plug-in are built with the same
// compiler and share this library, which holds the server functions.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::nsapi {

// Results of a service function.
constexpr int REQ_PROCEED = 0;
constexpr int REQ_ABORTED = -1;
constexpr int REQ_NOACTION = -2;

// Results of the connection functions.
constexpr int IO_OKAY = 1;
constexpr int IO_ERROR = -1;
constexpr int IO_EOF = 0;

constexpr int PROTOCOL_OK = 200;

// Name/value pairs in insertion order; names compare exactly (request headers are lower case).
class ParameterBlock {
 public:
  using Entry = std::pair<std::string, std::string>;

  // The value of the first pair of that name; null when there is none. Valid until the block
  // changes.
  const char* findValue(std::string_view name) const;
  void insert(std::string name, std::string value);
  // Removes the first pair of that name; false when there was none.
  bool remove(std::string_view name);
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// The host's side of one client connection.
class Connection {
 public:
  // Up to size further bytes of the request body: the count read, IO_EOF at its end, IO_ERROR.
  virtual int read(char* buffer, int size) = 0;
  // Takes up to size bytes of the reply body: the count taken, or IO_ERROR.
  virtual int write(const char* data, int size) = 0;
  // Sends the status line and headers; called once per request.
  virtual bool startResponse(int status, const std::string& reason, const ParameterBlock& headers) = 0;
  // The client's host name from a lookup of its address, unverified; empty when there is none.
  virtual std::string lookUpHostName() = 0;

 protected:
  Connection() = default;
  Connection(const Connection&) = default;
  Connection& operator=(const Connection&) = default;
  ~Connection() = default;
};

struct Session {
  ParameterBlock client;  // "ip"
  Connection* connection = nullptr;
  // Bytes the host received ahead of the service function, served before further reads.
  std::string inputBuffer;
  size_t inputPosition = 0;
  std::string dnsName;  // filled by sessionDns
  bool dnsLookedUp = false;
};

struct Request {
  ParameterBlock vars;     // server variables: "auth-type", "auth-user", "path-info", "path"
  ParameterBlock reqpb;    // request line: "method", "uri", "query" (when there is one), "protocol"
  ParameterBlock headers;  // request headers, names in lower case
  ParameterBlock srvhdrs;  // response headers
  int status = 0;
  std::string reason;
  bool responseStarted = false;
};

// A service function, exported by name from a plug-in.
using ServiceFunction = int (*)(ParameterBlock* pb, Session* sn, Request* rq);

// The request header of that name (lower case): REQ_PROCEED with *value set, or REQ_ABORTED with
// *value null when the request has no such header.
int requestHeader(const char* name, const char** value, Session* sn, Request* rq);
// Reads up to size bytes of the request body, buffered bytes first: the count, IO_EOF, IO_ERROR.
int netbufRead(Session* sn, char* buffer, int size);
// Writes the bytes to the client: the count taken or IO_ERROR.
int netWrite(Session* sn, const char* data, int size);
// Sets the status of the response; an empty reason leaves the host's standard text.
void protocolStatus(Session* sn, Request* rq, int status, const char* reason);
// Sends the status and the response headers: REQ_PROCEED, REQ_NOACTION when already started,
// REQ_ABORTED when the connection failed.
int protocolStartResponse(Session* sn, Request* rq);
// The client's host name, looked up once per session; null when the lookup gives none.
const char* sessionDns(Session* sn);
// The server's version text; the host sets it once, before the first request.
const char* systemVersion();
void setSystemVersion(const std::string& text);

}  // namespace platform::nsapi
