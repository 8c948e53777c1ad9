/*
 * Loads plug-in libraries and runs requests through them, translating between the host's request
 * and response and two plug-in interfaces. load resolves the entry points once; serve then picks
 * the path by kind, builds the variables or parameter blocks the plug-in expects, calls it and
 * turns a reported failure into a reply. While it runs, the plug-in calls back through four
 * functions or a connection object, which take body bytes from the request and collect status,
 * headers and output in the response. That per-request state lives on the serving call's stack, so
 * calls share only the loaded function pointers, and the plug-in object must outlive them.
 */
#include "PluginBridge.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform::webhost {

namespace {

constexpr const char* kServerSoftware = "fgwhttpd/1.0";
// Body bytes a plug-in gets up front; the rest it reads, in pieces of at most kReadPiece.
constexpr size_t kReadAhead = 48 * 1024;
// The nsapi counterpart of kReadAhead: body bytes placed in the session's input buffer before the
// call.
constexpr size_t kInputBuffer = 8 * 1024;
constexpr size_t kReadPiece = 16 * 1024;

// "Accept-Language" becomes "HTTP_ACCEPT_LANGUAGE". The cast to unsigned char matters because
// toupper is undefined for negative values, which a plain char may hold.
std::string cgiHeaderName(const std::string& header) {
  std::string name = "HTTP_";
  for (const char c : header) name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The Host header without its port: "localhost:8080" gives "localhost", and a name without a colon
// is kept whole. A bracketed IPv6 address is cut after the bracket instead, since it has colons of
// its own: "[::1]:8080" gives "[::1]".
std::string serverName(const HostRequest& request) {
  const std::string* host = request.header("Host");
  if (host == nullptr || host->empty()) return "127.0.0.1";
  if ((*host)[0] == '[') return host->substr(0, host->find(']') + 1);
  return host->substr(0, host->find(':'));
}

// Strips spaces and tabs at both ends only; text made of nothing else gives an empty string, which
// also keeps the subtraction below from working on npos.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// What an extension or service function left when it failed.
void markFailure(bool replyBegun, HostResponse& response) {
  if (replyBegun) {
    response.closeConnection = true;  // what was sent stays, but the client must see the break
    return;
  }
  // Starting from a fresh response drops any status, headers or body bytes the plug-in left before
  // it failed, so none of them mix with the error text.
  response = HostResponse{};
  response.status = 500;
  response.headers = {{"Content-Type", "text/plain"}};
  response.body = "500 Internal Server Error\n";
}

// ---- IIS-style extensions

struct IsapiExchange {
  // The exchange is what the plug-in's connection handle points to. It sits on serveIsapi's stack
  // and refers to that call's request and response, so the handle is good only until the extension
  // function returns.
  const HostRequest& request;
  HostResponse& response;
  std::vector<std::pair<std::string, std::string>> variables;
  // Offset of the next body byte isapiReadClient returns; it never passes the body's size, so the
  // subtraction there cannot wrap.
  size_t readPosition = 0;
  bool headersSent = false;
  bool bodyWritten = false;
};

// Sizes count the terminating null: for "GET" needed is 4, so a buffer of 3 gets
// ERROR_INSUFFICIENT_BUFFER with 4 stored in *size, and the plug-in can call again with enough
// room. A null buffer asks for the size in the same way. Names are compared exactly, including
// case.
uint32_t isapiGetVariable(isapi::ConnectionHandle connection, const char* name, char* buffer, uint32_t* size) {
  auto* exchange = static_cast<IsapiExchange*>(connection);
  if (exchange == nullptr || name == nullptr || size == nullptr) return isapi::ERROR_INVALID_PARAMETER;
  const auto found = std::find_if(exchange->variables.begin(), exchange->variables.end(),
                                  [&](const auto& variable) { return variable.first == name; });
  if (found == exchange->variables.end()) return isapi::ERROR_INVALID_INDEX;
  const uint32_t needed = static_cast<uint32_t>(found->second.size() + 1);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return isapi::ERROR_INSUFFICIENT_BUFFER;
  }
  std::memcpy(buffer, found->second.c_str(), needed);
  *size = needed;
  return isapi::ERROR_SUCCESS;
}

uint32_t isapiWriteClient(isapi::ConnectionHandle connection, const void* data, uint32_t* size) {
  auto* exchange = static_cast<IsapiExchange*>(connection);
  if (exchange == nullptr || size == nullptr || (data == nullptr && *size > 0)) return isapi::ERROR_INVALID_PARAMETER;
  exchange->response.body.append(static_cast<const char*>(data), *size);
  // Stays true once any byte was written. An empty write does not count as a begun reply, so a
  // failure after it can still become a 500.
  exchange->bodyWritten = exchange->bodyWritten || *size > 0;
  return isapi::ERROR_SUCCESS;
}

// Copies the next piece of the body and stores its length in *size; the end shows as success with
// a length of 0. Of a 100000-byte body, 49152 bytes are given up front, then reads with a large
// buffer return 16384 three times, 1696 once, and then 0.
uint32_t isapiReadClient(isapi::ConnectionHandle connection, void* buffer, uint32_t* size) {
  auto* exchange = static_cast<IsapiExchange*>(connection);
  if (exchange == nullptr || size == nullptr || (buffer == nullptr && *size > 0)) return isapi::ERROR_INVALID_PARAMETER;
  const std::string& body = exchange->request.body;
  const size_t count = std::min({static_cast<size_t>(*size), kReadPiece, body.size() - exchange->readPosition});
  body.copy(static_cast<char*>(buffer), count, exchange->readPosition);
  exchange->readPosition += count;
  *size = static_cast<uint32_t>(count);
  return isapi::ERROR_SUCCESS;
}

uint32_t isapiServerSupport(isapi::ConnectionHandle connection, uint32_t request, const char* statusText,
                            const char* headerData) {
  auto* exchange = static_cast<IsapiExchange*>(connection);
  if (exchange == nullptr || request != isapi::HSE_REQ_SEND_RESPONSE_HEADER) return isapi::ERROR_INVALID_PARAMETER;
  // The header block is taken once; a second call is refused and leaves the status and headers of
  // the first as they are.
  if (exchange->headersSent) return isapi::ERROR_INVALID_PARAMETER;
  exchange->headersSent = true;
  HostResponse& response = exchange->response;
  response.status = 200;
  if (statusText != nullptr) {
    // atoi reads the leading number, so "404 Not Found" gives 404. Text without a number gives 0,
    // which is out of range and leaves the 200 set above.
    const int status = std::atoi(statusText);
    if (status >= 100 && status <= 999) response.status = status;
  }
  // Lines "name: value" up to the empty line that ends the block.
  const std::string block = headerData != nullptr ? headerData : "";
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find('\n', start);
    if (end == std::string::npos) end = block.size();
    std::string line = block.substr(start, end - start);
    // Steps over the newline. For a last line without one, end is the block's size, so start lands
    // past it and the loop ends.
    start = end + 1;
    // Lines may end in "\r\n" or "\n" alone; without this a "\r" would hide the empty line that
    // ends the block.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    const size_t colon = line.find(':');
    // A line without a colon, or with nothing before it, is skipped and the rest of the block
    // still read.
    if (colon == std::string::npos || colon == 0) continue;
    response.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
  }
  return isapi::ERROR_SUCCESS;
}

// ---- Netscape-style plug-ins

class HostConnection : public nsapi::Connection {
 public:
  // bodyPosition is the number of body bytes already in the session's input buffer, so that read
  // goes on after them rather than repeating them.
  HostConnection(const HostRequest& request, HostResponse& response, size_t bodyPosition)
      : request_(request), response_(response), position_(bodyPosition) {}

  int read(char* buffer, int size) override {
    // A size of 0 is an error rather than a read of nothing, so IO_EOF below can only mean that
    // the body is used up.
    if (buffer == nullptr || size <= 0) return nsapi::IO_ERROR;
    const size_t count = std::min({static_cast<size_t>(size), kReadPiece, request_.body.size() - position_});
    if (count == 0) return nsapi::IO_EOF;
    request_.body.copy(buffer, count, position_);
    position_ += count;
    return static_cast<int>(count);
  }
  int write(const char* data, int size) override {
    if (data == nullptr || size < 0) return nsapi::IO_ERROR;
    response_.body.append(data, static_cast<size_t>(size));
    return size;
  }
  // Replaces the headers instead of adding to them, and ignores the reason text. Setting started
  // decides how serveNsapi treats a later abort: only then is the partial reply kept.
  bool startResponse(int status, const std::string&, const nsapi::ParameterBlock& headers) override {
    started = true;
    response_.status = status >= 100 && status <= 999 ? status : 200;
    response_.headers = headers.entries();
    return true;
  }
  // Reverse lookup of the client's address, made only when the plug-in asks, as it may wait on the
  // resolver. Returns an empty string when the address parses as neither IPv4 nor IPv6, or has no
  // name.
  std::string lookUpHostName() override {
    sockaddr_storage address{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, request_.clientAddress.c_str(), &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      length = sizeof *v4;
    } else if (inet_pton(AF_INET6, request_.clientAddress.c_str(), &v6->sin6_addr) == 1) {
      v6->sin6_family = AF_INET6;
      length = sizeof *v6;
    } else {
      return {};
    }
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail; otherwise getnameinfo would return the
    // numeric address as if it were a name.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
      return {};
    return host;
  }

  bool started = false;

 private:
  const HostRequest& request_;
  HostResponse& response_;
  size_t position_;
};

}  // namespace

// Each early return destroys the half-built plug-in, whose destructor closes the handle if there
// is one. The server version is set before dlopen, so that it is in place when the library's own
// initialisers run.
std::unique_ptr<LoadedPlugin> LoadedPlugin::load(const Mount& mount, std::string& error) {
  nsapi::setSystemVersion(kServerSoftware);
  std::unique_ptr<LoadedPlugin> plugin(new LoadedPlugin);
  plugin->kind_ = mount.kind;
  // A plug-in is told to terminate at stop but stays mapped until the host exits: the libraries it
  // brought in keep their process-lifetime singletons, which unmapping would turn into leaks.
  plugin->handle_ = dlopen(mount.target.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (plugin->handle_ == nullptr) {
    const char* why = dlerror();
    error = "cannot load plug-in " + mount.target + ": " + (why != nullptr ? why : "unknown error");
    return nullptr;
  }
  if (mount.kind == Mount::Kind::nsapi) {
    // The function's name comes from the mount, unlike the fixed entry points of the other kind,
    // so one library can serve several mounts through different functions.
    plugin->service_ = reinterpret_cast<nsapi::ServiceFunction>(dlsym(plugin->handle_, mount.function.c_str()));
    if (plugin->service_ == nullptr) {
      error = "plug-in " + mount.target + " has no function " + mount.function;
      return nullptr;
    }
    return plugin;
  }
  auto version = reinterpret_cast<isapi::GetExtensionVersionFn>(dlsym(plugin->handle_, isapi::kGetExtensionVersion));
  plugin->extensionProc_ = reinterpret_cast<isapi::HttpExtensionProcFn>(dlsym(plugin->handle_, isapi::kHttpExtensionProc));
  plugin->terminate_ = reinterpret_cast<isapi::TerminateExtensionFn>(dlsym(plugin->handle_, isapi::kTerminateExtension));
  isapi::ExtensionVersion info;
  // The order of the tests matters: the version function is run only once both required entry
  // points are known to exist. The terminate function is optional and may stay null.
  if (version == nullptr || plugin->extensionProc_ == nullptr || !version(&info)) {
    error = "plug-in " + mount.target + " is no usable extension";
    // An extension that did not start up must not be told to terminate, which the destructor would
    // do on the return below.
    plugin->terminate_ = nullptr;
    return nullptr;
  }
  return plugin;
}

// Terminate has to come before dlclose, while the handle is still held. It is null for nsapi
// plug-ins and failed loads, which are only closed.
LoadedPlugin::~LoadedPlugin() {
  if (terminate_ != nullptr) terminate_(isapi::HSE_TERM_MUST_UNLOAD);
  if (handle_ != nullptr) dlclose(handle_);
}

void LoadedPlugin::serve(const HostRequest& request, HostResponse& response) {
  response = HostResponse{};
  if (kind_ == Mount::Kind::nsapi) {
    serveNsapi(request, response);
  } else {
    serveIsapi(request, response);
  }
}

void LoadedPlugin::serveIsapi(const HostRequest& request, HostResponse& response) {
  IsapiExchange exchange{request, response, {}, 0, false, false};
  const std::string* contentType = request.header("Content-Type");
  auto& v = exchange.variables;
  // CONTENT_LENGTH is the size of the body actually held, not the client's header. REMOTE_HOST
  // repeats the address, so no name lookup is made for it.
  v = {{"REQUEST_METHOD", request.method},
       {"QUERY_STRING", request.query},
       {"PATH_INFO", request.pathInfo},
       {"SCRIPT_NAME", request.mountPath},
       {"URL", request.mountPath},
       {"SERVER_NAME", serverName(request)},
       {"SERVER_PORT", std::to_string(request.serverPort)},
       {"SERVER_PROTOCOL", request.protocol},
       {"SERVER_SOFTWARE", kServerSoftware},
       {"GATEWAY_INTERFACE", "CGI/1.1"},
       {"REMOTE_ADDR", request.clientAddress},
       {"REMOTE_HOST", request.clientAddress},
       {"CONTENT_LENGTH", std::to_string(request.body.size())},
       {"CONTENT_TYPE", contentType != nullptr ? *contentType : ""}};
  for (const auto& [name, value] : request.headers) {
    const std::string cgi = cgiHeaderName(name);
    // Of headers that map to the same variable name the first keeps its value; later ones are left
    // out.
    const auto known = std::find_if(v.begin(), v.end(), [&](const auto& variable) { return variable.first == cgi; });
    if (known == v.end()) v.emplace_back(cgi, value);
  }

  isapi::ExtensionControlBlock ecb;
  ecb.connection = &exchange;
  // The block borrows pointers into the request's strings, without copying; the request has to
  // stay unchanged until the extension returns.
  ecb.method = request.method.c_str();
  ecb.queryString = request.query.c_str();
  ecb.pathInfo = request.pathInfo.c_str();
  ecb.contentType = contentType != nullptr ? contentType->c_str() : "";
  ecb.totalBytes = static_cast<uint32_t>(request.body.size());
  ecb.availableBytes = static_cast<uint32_t>(std::min(request.body.size(), kReadAhead));
  ecb.availableData = reinterpret_cast<const uint8_t*>(request.body.data());
  // Reads start after the bytes announced in availableBytes; starting at 0 would hand the plug-in
  // the first 48 KiB twice.
  exchange.readPosition = ecb.availableBytes;
  ecb.getServerVariable = &isapiGetVariable;
  ecb.writeClient = &isapiWriteClient;
  ecb.readClient = &isapiReadClient;
  ecb.serverSupportFunction = &isapiServerSupport;

  const uint32_t status = extensionProc_(&ecb);
  // Any other status leaves the response as the callbacks filled it. Headers or body bytes alone
  // are enough to count as a begun reply.
  if (status == isapi::HSE_STATUS_ERROR) markFailure(exchange.headersSent || exchange.bodyWritten, response);
}

void LoadedPlugin::serveNsapi(const HostRequest& request, HostResponse& response) {
  // A 10000-byte body is split into 8192 bytes in the input buffer and 1808 that the plug-in reads
  // through the connection.
  const size_t buffered = std::min(request.body.size(), kInputBuffer);
  HostConnection connection(request, response, buffered);
  nsapi::Session sn;
  sn.connection = &connection;
  sn.client.insert("ip", request.clientAddress);
  sn.inputBuffer = request.body.substr(0, buffered);
  nsapi::Request rq;
  rq.reqpb.insert("method", request.method);
  rq.reqpb.insert("uri", request.rawPath);
  rq.reqpb.insert("protocol", request.protocol);
  // Inserted only when the request had a query, so a plug-in can tell an empty query from none.
  if (request.hasQuery) rq.reqpb.insert("query", request.query);
  rq.vars.insert("path-info", request.pathInfo);
  // Header names go in as lower case, so plug-ins must look them up that way, whatever case the
  // client sent.
  for (const auto& [name, value] : request.headers) rq.headers.insert(lowerCase(name), value);
  nsapi::ParameterBlock pb;
  pb.insert("fn", "service");

  const int result = service_(&pb, &sn, &rq);
  // Only startResponse marks the reply as begun here; body bytes written without it are replaced
  // by the 500.
  if (result == nsapi::REQ_ABORTED) markFailure(connection.started, response);
}

}  // namespace platform::webhost
