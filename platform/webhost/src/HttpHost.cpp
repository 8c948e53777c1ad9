#include "HttpHost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <linux/openat2.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ConnectionWatch.h"
#include "EventLoops.h"
#include "HostExchange.h"
#include "LogText.h"
#include "PluginBridge.h"
#include "WorkerPool.h"

namespace platform::webhost {

namespace {

constexpr off_t kSmallFile = 64 * 1024;
// What a request line may hold: the library keeps each query parameter in its per-connection
// memory and drops, unanswered, a request whose parameters do not fit; these stay well inside it.
constexpr size_t kMaxTarget = 8 * 1024;
constexpr size_t kMaxQueryParameters = 256;
// Refusals of one client, and the library's repeated complaints, are logged once in this time.
constexpr auto kLogInterval = std::chrono::seconds(60);
// Near the connection cap, connections that have waited this long for their header make room.
constexpr auto kSlowHeader = std::chrono::milliseconds(1000);
constexpr auto kShedInterval = std::chrono::milliseconds(100);

struct MountEntry {
  Mount mount;
  std::unique_ptr<LoadedPlugin> plugin;  // null for folders
  int folderFd = -1;                     // folders: the folder, opened once
  ~MountEntry() {
    if (folderFd >= 0) close(folderFd);
  }
};

struct RequestState;

}  // namespace

struct HttpHost::State {
  using Clock = std::chrono::steady_clock;

  HostConfig config;
  std::vector<std::unique_ptr<MountEntry>> mounts;
  // One daemon per event loop; a connection stays with the loop it was given to.
  std::vector<MHD_Daemon*> daemons;
  std::atomic<uint16_t> port{0};  // known once listening; requests may come before it is set
  std::unique_ptr<WorkerPool> pool;
  std::unique_ptr<EventLoops> loops;
  // Per loop, its requests whose handler has not yet seen them; only the loop's turns touch it.
  std::vector<std::vector<RequestState*>> awaiting;
  ConnectionWatch watch;
  // One thread accepts and hands each connection to one of the loops, so that a new connection
  // wakes one thread, and every connection is counted before it is taken.
  int listenFd = -1;
  std::thread acceptor;
  std::atomic<bool> accepting{false};
  std::atomic<uint64_t> replyBytes{0};  // reply bodies held for their clients

  // The open connections, by socket, with their client; under clientsLock.
  std::mutex clientsLock;
  std::unordered_map<int, std::string> clientOf;
  std::unordered_map<std::string, uint32_t> connectionsOf;
  std::unordered_map<std::string, Clock::time_point> refusalLogged;
  Clock::time_point lastShed{};
  Clock::time_point capLogged{};
  // Reopening puts the new file in place of the old under the same number, so that writers
  // need no lock for it.
  std::atomic<int> logFd{-1};
  bool ownLog = false;
  std::mutex logLock;  // for lines too long to be written in one piece

  std::mutex lock;  // for idle
  std::condition_variable idle;
  std::atomic<int> inFlight{0};
  std::atomic<bool> stopping{false};

  MountEntry* findMount(const std::string& rawPath) {
    MountEntry* best = nullptr;
    for (const auto& entry : mounts) {
      const std::string& base = entry->mount.urlPath;
      const bool inside = rawPath == base || base == "/" ||
                          (rawPath.size() > base.size() && rawPath.compare(0, base.size(), base) == 0 &&
                           rawPath[base.size()] == '/');
      if (inside && (best == nullptr || base.size() > best->mount.urlPath.size())) best = entry.get();
    }
    return best;
  }

  void writeLog(const RequestState& r);
  void acceptConnections();
  // Under clientsLock: counts the connection in, or false when it must be refused.
  bool admit(int fd, const std::string& client, Clock::time_point now);
  void forgetConnection(int fd);
  void forgetConnectionLocked(int fd);
};

namespace {

// One request from its request line to its completion. A request for a plug-in is a job of the
// worker pool once its body is in (run by its loop's thread when the pool lets it); its connection
// is suspended meanwhile.
struct RequestState final : PoolJob {
  MHD_Connection* connection = nullptr;
  EventLoops* loops = nullptr;
  int home = -1;          // its loop
  bool awaiting = false;  // listed among its loop's requests that await their handler
  ConnectionWatch::Watched* watched = nullptr;
  std::string rawUri;
  const char* uriEnd = nullptr;  // where the library ended the target it gave
  bool refused = false;          // answered past the library already
  bool foldedHeader = false;
  bool started = false;
  bool tooLarge = false;
  MountEntry* mount = nullptr;
  HostRequest request;
  int status = 0;
  uint64_t bytes = 0;

  enum class Call { none, queued, done };
  std::atomic<Call> call{Call::none};
  HostResponse reply;

  void run() override { mount->plugin->serve(request, reply); }
  void finish(bool ran) override {
    if (!ran) {
      reply = HostResponse{};
      reply.status = 503;
      reply.headers = {{"Content-Type", "text/plain"}};
      reply.body = "503 Service Unavailable\n";
    }
    call.store(Call::done, std::memory_order_release);
    loops->resume(home, connection);
  }
};

bool validHeaderName(const std::string& name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && c != ':' && c != '(' && c != ')' && c != ',' && c != ';' && c != '"';
  });
}

bool validHeaderValue(const std::string& value) { return value.find_first_of("\r\n", 0) == std::string::npos; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes a URL path; false for a broken escape or an escaped NUL.
bool decodePath(const std::string& raw, std::string& out) {
  out.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out += raw[i];
      continue;
    }
    if (i + 2 >= raw.size()) return false;
    const int high = hexDigit(raw[i + 1]);
    const int low = hexDigit(raw[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

const char* contentTypeOf(const std::string& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html"}, {".htm", "text/html"},        {".css", "text/css"},
      {".js", "text/javascript"}, {".json", "application/json"}, {".txt", "text/plain"},
      {".png", "image/png"},  {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},  {".svg", "image/svg+xml"},    {".ico", "image/x-icon"},
      {".pdf", "application/pdf"}};
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
  std::string extension = path.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [suffix, type] : kTypes)
    if (extension == suffix) return type;
  return "application/octet-stream";
}

// The log's time of this second, made once a second per thread: the conversion to local time
// takes a lock of the whole process.
const char* logTime() {
  thread_local std::time_t made = -1;
  thread_local char when[64];
  const std::time_t now = std::time(nullptr);
  if (now != made) {
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S %z", &local);
    made = now;
  }
  return when;
}

}  // namespace

void HttpHost::State::writeLog(const RequestState& r) {
  if (logFd.load(std::memory_order_relaxed) < 0) return;
  const char* when = logTime();
  // A request whose header never ended has no method or protocol.
  const auto field = [](std::string& into, const std::string& text) {
    if (text.empty()) into += '-';
    appendLogText(into, text);
  };
  std::string line;
  line.reserve(128 + r.rawUri.size());
  field(line, r.request.clientAddress);
  line += " - - [";
  line += when;
  line += "] \"";
  field(line, r.request.method);
  line += ' ';
  appendLogText(line, r.rawUri);
  line += ' ';
  field(line, r.request.protocol);
  line += "\" ";
  line += r.status != 0 ? std::to_string(r.status) : "-";
  line += ' ';
  line += r.bytes != 0 ? std::to_string(r.bytes) : "-";
  line += '\n';
  // A line of at most PIPE_BUF bytes goes out in one piece whatever the log is (a file, a pipe, a
  // terminal); longer ones could be split, and take turns.
  std::unique_lock<std::mutex> guard(logLock, std::defer_lock);
  if (line.size() > PIPE_BUF) guard.lock();
  const int fd = logFd.load(std::memory_order_relaxed);
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

namespace {

// A reply body handed to the library, counted until the library is done with it.
struct HeldReply {
  HttpHost::State* host;
  std::string body;
};

void releaseReply(void* cls) {
  auto* held = static_cast<HeldReply*>(cls);
  held->host->replyBytes.fetch_sub(held->body.size(), std::memory_order_relaxed);
  delete held;
}

MHD_Result queue(HttpHost::State& host, MHD_Connection* connection, RequestState& r, HostResponse& reply) {
  // The body is moved, not copied: a client slow to read holds one copy of its page, no more.
  auto* held = new HeldReply{&host, std::move(reply.body)};
  const size_t size = held->body.size();
  host.replyBytes.fetch_add(size, std::memory_order_relaxed);
  MHD_Response* response =
      MHD_create_response_from_buffer_with_free_callback_cls(size, held->body.data(), &releaseReply, held);
  if (response == nullptr) {
    releaseReply(held);
    return MHD_NO;
  }
  for (const auto& [name, value] : reply.headers) {
    // The servers' headers pass as they are; anything that could split the reply is dropped.
    if (!validHeaderName(name) || !validHeaderValue(value)) continue;
    MHD_add_response_header(response, name.c_str(), value.c_str());
  }
  if (reply.closeConnection || host.stopping.load(std::memory_order_relaxed)) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned int>(reply.status), response);
  MHD_destroy_response(response);
  r.status = reply.status;
  r.bytes = size;
  return result;
}

MHD_Result queueStatus(HttpHost::State& host, MHD_Connection* connection, RequestState& r, int status) {
  HostResponse reply;
  reply.status = status;
  reply.headers = {{"Content-Type", "text/plain"}};
  reply.body = std::to_string(status) + " " + statusText(status) + "\n";
  if (status == 413 || status == 400) reply.closeConnection = true;  // the body was not read
  return queue(host, connection, r, reply);
}

int openBeneath(int folder, const std::string& relative) {
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how));
}

// Opens a file of a folder mount; links may be followed only as long as they stay inside the
// folder. A folder stands for its index.html (relative then names that). -1 with errno set when
// there is no such file; info is what was opened, unless that could not be read (-1 then too).
int openInside(const MountEntry& mount, std::string& relative, struct stat& info) {
  for (bool folder = false;; folder = true) {
    const int fd = openBeneath(mount.folderFd, relative);
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0) {
      close(fd);
      return -1;
    }
    if (folder || !S_ISDIR(info.st_mode)) return fd;
    close(fd);
    relative += "/index.html";
  }
}

MHD_Result serveFile(HttpHost::State& host, MHD_Connection* connection, RequestState& r) {
  const HostRequest& request = r.request;
  if (request.method != "GET" && request.method != "HEAD") {
    HostResponse reply;
    reply.status = 405;
    reply.headers = {{"Allow", "GET, HEAD"}, {"Content-Type", "text/plain"}};
    reply.body = "405 Method Not Allowed\n";
    return queue(host, connection, r, reply);
  }
  const std::string& base = r.mount->mount.urlPath;
  const std::string rest = base == "/" ? request.rawPath : request.rawPath.substr(base.size());
  std::string decoded;
  if (!decodePath(rest, decoded)) return queueStatus(host, connection, r, 400);
  std::string relative;
  size_t start = 0;
  while (start <= decoded.size()) {
    size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    const std::string segment = decoded.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return queueStatus(host, connection, r, 404);
    relative += "/" + segment;
  }
  relative = relative.empty() ? "." : relative.substr(1);
  struct stat info {};
  const int fd = openInside(*r.mount, relative, info);
  if (fd < 0) return queueStatus(host, connection, r, errno == EACCES ? 403 : 404);
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return queueStatus(host, connection, r, 404);
  }
  MHD_Response* response = nullptr;
  if (info.st_size <= kSmallFile) {
    // Small files go out in one write with their headers; sendfile pays off for larger ones.
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    const ssize_t n = pread(fd, bytes.data(), bytes.size(), 0);
    close(fd);
    if (n < 0) return queueStatus(host, connection, r, 500);
    bytes.resize(static_cast<size_t>(n));
    response = MHD_create_response_from_buffer(bytes.size(), bytes.data(), MHD_RESPMEM_MUST_COPY);
  } else {
    response = MHD_create_response_from_fd64(static_cast<uint64_t>(info.st_size), fd);
    if (response == nullptr) close(fd);
  }
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentTypeOf(relative));
  if (host.stopping.load(std::memory_order_relaxed)) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
  MHD_destroy_response(response);
  r.status = MHD_HTTP_OK;
  r.bytes = request.method == "HEAD" ? 0 : static_cast<uint64_t>(info.st_size);
  return result;
}

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* r = static_cast<RequestState*>(cls);
  if (key == nullptr || value == nullptr) {
    r->foldedHeader = true;
    return MHD_YES;
  }
  r->request.headers.emplace_back(key, value);
  // The library keeps a header line where it read it, the colon made the end of the name and
  // blanks before the value; a folded line it joins elsewhere, and that is not sound framing.
  const char* nameEnd = key + r->request.headers.back().first.size();
  if (value <= nameEnd || value - nameEnd > 64) {
    r->foldedHeader = true;
  } else {
    for (const char* between = nameEnd + 1; between < value; ++between)
      if (*between != ' ' && *between != '\t') r->foldedHeader = true;
  }
  return MHD_YES;
}

void beginRequest(HttpHost::State& host, MHD_Connection* connection, RequestState& r, const char* method,
                  const char* version) {
  HostRequest& request = r.request;
  request.method = method != nullptr ? method : "";
  request.protocol = version != nullptr ? version : "";
  const size_t question = r.rawUri.find('?');
  request.rawPath = r.rawUri.substr(0, question);
  request.hasQuery = question != std::string::npos;
  if (request.hasQuery) request.query = r.rawUri.substr(question + 1);
  const size_t hash = request.query.find('#');
  if (hash != std::string::npos) request.query.resize(hash);
  MHD_get_connection_values(connection, MHD_HEADER_KIND, &collectHeader, &r);
  request.serverPort = host.port.load();
  r.mount = host.findMount(request.rawPath);
  if (r.mount != nullptr) {
    request.mountPath = r.mount->mount.urlPath;
    request.pathInfo = request.rawPath.substr(std::min(request.rawPath.size(), request.mountPath == "/" ? 0 : request.mountPath.size()));
  }
}

void stopAwaiting(HttpHost::State& host, RequestState* r) {
  if (r->awaiting) std::erase(host.awaiting[static_cast<size_t>(r->home)], r);
  r->awaiting = false;
}

bool sameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Framing that two servers on the way could read apart (the request-smuggling shapes) is refused
// rather than guessed at. The declared body length comes back when there is one.
bool soundFraming(const RequestState& r, const char* version, std::optional<uint64_t>& length) {
  const HostRequest& request = r.request;
  // A target the library ended early held a NUL; CR has no place in it either.
  if (r.rawUri.find('\r') != std::string::npos) return false;
  if (version != nullptr && *version != '\0' && r.uriEnd != nullptr && version != r.uriEnd + 1) return false;
  if (r.foldedHeader) return false;
  int chunked = 0;
  int hosts = 0;
  for (const auto& [name, value] : request.headers) {
    // Blanks before the colon stay in the name.
    if (!validHeaderName(name) || value.find_first_of("\r\n") != std::string::npos) return false;
    if (sameText(name, "Host")) {
      ++hosts;
    } else if (sameText(name, "Transfer-Encoding")) {
      if (!sameText(value, "chunked")) return false;
      ++chunked;
    } else if (sameText(name, "Content-Length")) {
      const size_t first = value.find_first_not_of(" \t");
      const size_t last = value.find_last_not_of(" \t");
      if (first == std::string::npos) return false;
      uint64_t parsed = 0;
      const char* end = value.data() + last + 1;
      const auto [stop, ec] = std::from_chars(value.data() + first, end, parsed);
      if (ec != std::errc() || stop != end || (length && *length != parsed)) return false;
      length = parsed;
    }
  }
  if (chunked > 1 || (length && chunked > 0)) return false;
  if (hosts > 1) return false;
  return hosts == 1 || request.protocol == "HTTP/1.0";
}

MHD_Result handleRequest(void* cls, MHD_Connection* connection, const char*, const char* method, const char* version,
                         const char* uploadData, size_t* uploadSize, void** context) {
  auto& host = *static_cast<HttpHost::State*>(cls);
  auto* r = static_cast<RequestState*>(*context);
  if (r == nullptr || r->refused) return MHD_NO;

  if (!r->started) {
    r->started = true;
    stopAwaiting(host, r);
    host.inFlight.fetch_add(1, std::memory_order_relaxed);
    beginRequest(host, connection, *r, method, version);
    ConnectionWatch::setDeadline(r->watched, std::chrono::seconds(host.config.bodyTimeout));
    std::optional<uint64_t> length;
    if (!soundFraming(*r, version, length)) return queueStatus(host, connection, *r, 400);
    // Refused before a byte of the body is read; the connection closes afterwards. Every other
    // answer waits for the end of the request, so that the connection can stay open.
    if (length && *length > host.config.maxRequestBody) return queueStatus(host, connection, *r, 413);
    return MHD_YES;
  }
  if (*uploadSize > 0) {
    // A body without a declared length is counted as it comes; folders take no body.
    const bool wanted = r->mount != nullptr && r->mount->plugin;
    if (!r->tooLarge && r->request.body.size() + *uploadSize > host.config.maxRequestBody) {
      r->tooLarge = true;
      std::string().swap(r->request.body);
    }
    if (!r->tooLarge && wanted) r->request.body.append(uploadData, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  ConnectionWatch::clearDeadline(r->watched);
  if (r->tooLarge) return queueStatus(host, connection, *r, 413);
  if (r->mount == nullptr) return queueStatus(host, connection, *r, 404);
  if (!r->mount->plugin) return serveFile(host, connection, *r);
  switch (r->call.load(std::memory_order_acquire)) {
    case RequestState::Call::none:
      if (host.replyBytes.load(std::memory_order_relaxed) >= host.config.maxReplyMemory || !host.pool->reserve())
        return queueStatus(host, connection, *r, 503);
      r->call.store(RequestState::Call::queued, std::memory_order_relaxed);
      // Suspended before the job is handed over, so that its resumption cannot come first.
      MHD_suspend_connection(connection);
      if (!EventLoops::defer(r)) host.pool->submit(r);
      return MHD_YES;
    case RequestState::Call::queued:
      return MHD_YES;
    case RequestState::Call::done:
      break;
  }
  return queue(host, connection, *r, r->reply);
}

ConnectionWatch::Watched* watchedOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info != nullptr ? static_cast<ConnectionWatch::Watched*>(info->socket_context) : nullptr;
}

std::string addressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  else if (address->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  return text;
}

std::string clientAddressOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr) return {};
  return addressText(info->client_addr);
}

// Sends a refusal past the library and ends the connection: for requests the library would
// drop without an answer.
void refuseAtOnce(ConnectionWatch::Watched* watched, int status) {
  if (watched == nullptr) return;
  const std::string body = std::to_string(status) + " " + statusText(status) + "\n";
  const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + statusText(status) +
                            "\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body;
  (void)::send(watched->fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(watched->fd, SHUT_RDWR);
}

void* beginUri(void* cls, const char* uri, MHD_Connection* connection) {
  auto& host = *static_cast<HttpHost::State*>(cls);
  auto* r = new (std::nothrow) RequestState;
  if (r == nullptr) return nullptr;
  r->connection = connection;
  r->watched = watchedOf(connection);
  r->rawUri = uri != nullptr ? uri : "";
  r->uriEnd = uri != nullptr ? uri + r->rawUri.size() : nullptr;
  r->request.clientAddress = clientAddressOf(connection);  // also for a request whose header never ends
  // Freed with its connection should the library never complete it.
  if (r->watched != nullptr) r->watched->owner = r;
  r->loops = host.loops.get();
  r->home = EventLoops::current();
  r->awaiting = r->home >= 0;
  if (r->awaiting) host.awaiting[static_cast<size_t>(r->home)].push_back(r);
  const size_t question = r->rawUri.find('?');
  const size_t parameters =
      question == std::string::npos ? 0 : 1 + std::count(r->rawUri.begin() + static_cast<std::ptrdiff_t>(question),
                                                          r->rawUri.end(), '&');
  if (r->rawUri.size() > kMaxTarget || parameters > kMaxQueryParameters) {
    r->status = 414;
    r->refused = true;
    refuseAtOnce(r->watched, 414);
  }
  return r;
}

void finishRequest(HttpHost::State& host, RequestState* r) {
  stopAwaiting(host, r);
  if (r->watched != nullptr) r->watched->owner = nullptr;
  host.writeLog(*r);
  const bool counted = r->started;
  delete r;
  if (!counted || host.inFlight.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // Under the lock, so that a stop that has just seen requests in flight is waiting already.
  std::lock_guard<std::mutex> guard(host.lock);
  host.idle.notify_all();
}

void endRequest(void* cls, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
  auto& host = *static_cast<HttpHost::State*>(cls);
  auto* r = static_cast<RequestState*>(*context);
  if (r == nullptr) return;
  *context = nullptr;
  // The connection waits for its next request, which has a header deadline of its own.
  ConnectionWatch::setHeaderDeadline(r->watched, std::chrono::seconds(host.config.headerTimeout));
  finishRequest(host, r);
}

// The socket context of a connection is its entry in the deadline watch.
void notifyConnection(void* cls, MHD_Connection* connection, void** socketContext, MHD_ConnectionNotificationCode code) {
  auto& host = *static_cast<HttpHost::State*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info == nullptr) return;
    ConnectionWatch::Watched* watched = host.watch.watch(info->connect_fd);
    ConnectionWatch::setHeaderDeadline(watched, std::chrono::seconds(host.config.headerTimeout));
    *socketContext = watched;
    return;
  }
  auto* watched = static_cast<ConnectionWatch::Watched*>(*socketContext);
  if (watched == nullptr) return;
  // A request the library dropped (it could not hold it) ends here.
  if (watched->owner != nullptr) finishRequest(host, static_cast<RequestState*>(watched->owner));
  host.forgetConnection(watched->fd);
  host.watch.forget(watched);
  *socketContext = nullptr;
}

// The library refuses some whole headers (a Content-Length it cannot read) with its header block
// written twice. It says so first, in a turn of that connection's loop, whose header is then
// complete while the handler has not seen it: the refusal goes out from here, once, instead.
void answerLibraryError(HttpHost::State& host, const std::string& line) {
  static constexpr std::string_view kPrefix = "Error processing request (HTTP response code is ";
  if (line.rfind(kPrefix, 0) != 0) return;
  const int status = std::atoi(line.c_str() + kPrefix.size());
  if (status < 400 || status > 599) return;
  const int loop = EventLoops::current();
  if (loop < 0) return;
  for (RequestState* r : host.awaiting[static_cast<size_t>(loop)]) {
    if (r->refused) continue;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(r->connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    if (info == nullptr || info->header_size == 0) continue;
    r->refused = true;
    r->status = status;
    refuseAtOnce(r->watched, status);
  }
}

// The library's complaints come per connection: one of a kind is written once in a while, so that
// a flood of clients cannot flood the log.
void logError(void* cls, const char* format, va_list arguments) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  answerLibraryError(*static_cast<HttpHost::State*>(cls), line);
  static std::mutex lock;
  static std::unordered_map<std::string, std::chrono::steady_clock::time_point> written;
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> guard(lock);
    if (written.size() > 1024) std::erase_if(written, [&](const auto& entry) { return now - entry.second >= kLogInterval; });
    if (written.size() > 4096) written.clear();
    const auto [entry, fresh] = written.try_emplace(line, now);
    if (!fresh) {
      if (now - entry->second < kLogInterval) return;
      entry->second = now;
    }
  }
  std::fprintf(stderr, "fgwhttpd: %s\n", logText(line).c_str());
}

int openLog(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) error = "cannot open access log " + path + ": " + std::strerror(errno);
  return fd;
}

}  // namespace

HttpHost::HttpHost(HostConfig config) : state_(std::make_unique<State>()) { state_->config = std::move(config); }

HttpHost::~HttpHost() {
  // Calls still running must end before what they use goes.
  if (!stop(std::chrono::milliseconds(0))) {
    state_->pool->stop();
    stop(std::chrono::milliseconds(0));
  }
}

void HttpHost::State::forgetConnectionLocked(int fd) {
  const auto found = clientOf.find(fd);
  if (found == clientOf.end()) return;
  const auto count = connectionsOf.find(found->second);
  if (count != connectionsOf.end() && --count->second == 0) connectionsOf.erase(count);
  clientOf.erase(found);
}

void HttpHost::State::forgetConnection(int fd) {
  std::lock_guard<std::mutex> guard(clientsLock);
  forgetConnectionLocked(fd);
}

bool HttpHost::State::admit(int fd, const std::string& client, Clock::time_point now) {
  // A socket number still listed belonged to a connection the library closed without a word.
  forgetConnectionLocked(fd);
  const size_t cap = config.maxConnections;
  if (clientOf.size() >= cap - cap / 8 && now - lastShed >= kShedInterval) {
    // Room for new clients is made first at the cost of those slowest to say what they want.
    lastShed = now;
    for (const int shed : watch.shedSlowest(clientOf.size() - (cap - cap / 4), kSlowHeader)) forgetConnectionLocked(shed);
  }
  if (clientOf.size() >= cap) {
    if (now - capLogged >= kLogInterval) {
      capLogged = now;
      std::fprintf(stderr, "fgwhttpd: %zu connections open (max-connections); refusing new ones\n", clientOf.size());
    }
    return false;
  }
  uint32_t& held = connectionsOf[client];
  if (config.maxConnectionsPerClient != 0 && held >= config.maxConnectionsPerClient) {
    if (refusalLogged.size() > 4096)
      std::erase_if(refusalLogged, [&](const auto& entry) { return now - entry.second >= kLogInterval; });
    if (refusalLogged.size() > 16384) refusalLogged.clear();
    const auto [logged, fresh] = refusalLogged.try_emplace(client, now);
    if (fresh || now - logged->second >= kLogInterval) {
      logged->second = now;
      std::fprintf(stderr, "fgwhttpd: %s holds %u connections (max-connections-per-client); refusing more\n",
                   logText(client).c_str(), held);
    }
    return false;
  }
  ++held;
  clientOf.emplace(fd, client);
  return true;
}

void HttpHost::State::acceptConnections() {
  while (accepting.load(std::memory_order_acquire)) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: the waiting connection stays queued until one is free again.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      continue;
    }
    const std::string client = addressText(reinterpret_cast<const sockaddr*>(&from));
    bool admitted;
    {
      std::lock_guard<std::mutex> guard(clientsLock);
      admitted = admit(fd, client, Clock::now());
    }
    if (!admitted) {
      close(fd);
      continue;
    }
    loops->add(fd, reinterpret_cast<const sockaddr*>(&from), length);
  }
}

bool HttpHost::start(std::string& error) {
  State& s = *state_;
  for (const Mount& mount : s.config.mounts) {
    auto entry = std::make_unique<MountEntry>();
    entry->mount = mount;
    if (mount.kind == Mount::Kind::files) {
      entry->folderFd = open(mount.target.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (entry->folderFd < 0) {
        error = "cannot use folder " + mount.target + ": " + std::strerror(errno);
        return false;
      }
    } else {
      entry->plugin = LoadedPlugin::load(mount, error);
      if (!entry->plugin) return false;
    }
    s.mounts.push_back(std::move(entry));
  }

  if (s.config.accessLog == "-") {
    s.logFd = STDOUT_FILENO;
  } else if (s.config.accessLog != "off") {
    s.logFd = openLog(s.config.accessLog, error);
    if (s.logFd < 0) return false;
    s.ownLog = true;
  }

  sockaddr_storage address{};
  socklen_t addressLength = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET, s.config.listen.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(s.config.port);
    addressLength = sizeof *v4;
  } else if (inet_pton(AF_INET6, s.config.listen.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(s.config.port);
    addressLength = sizeof *v6;
  } else {
    error = "bad listen address " + s.config.listen;
    return false;
  }
  // Without port sharing: a port another process listens on is refused, not silently shared.
  s.listenFd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (s.listenFd < 0 || setsockopt(s.listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      (address.ss_family == AF_INET6 && setsockopt(s.listenFd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) ||
      bind(s.listenFd, reinterpret_cast<sockaddr*>(&address), addressLength) != 0 || listen(s.listenFd, SOMAXCONN) != 0) {
    error = "cannot listen on " + s.config.listen + " port " + std::to_string(s.config.port) + ": " + std::strerror(errno);
    if (s.listenFd >= 0) close(s.listenFd);
    s.listenFd = -1;
    return false;
  }
  socklen_t boundLength = sizeof address;
  getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&address), &boundLength);
  s.port = ntohs(address.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);

  s.pool = std::make_unique<WorkerPool>(s.config.workers(), s.config.maxWorkers(), s.config.workerQueue);
  // Deadlines are checked a few times within the shortest of them.
  const uint32_t shortest = std::min(s.config.headerTimeout, s.config.bodyTimeout);
  s.watch.start(std::chrono::milliseconds(std::clamp<uint32_t>(shortest * 100, 50, 1000)));
  // epoll: no bound on descriptor numbers, so the connection limit is the configured one. The
  // library's own limit leaves room for connections that are being closed: the host counts. The
  // host runs the daemons' loops itself, one per CPU it may use.
  const unsigned int flags = MHD_USE_EPOLL | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC | MHD_ALLOW_SUSPEND_RESUME |
                             MHD_USE_ERROR_LOG;
  const unsigned int room = s.config.maxConnections + s.config.maxConnections / 4 + 64;
  const uint32_t loops = usableCpus();
  for (uint32_t i = 0; i < loops; ++i) {
    MHD_Daemon* daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &handleRequest, &s,
                                          MHD_OPTION_EXTERNAL_LOGGER, &logError, &s,
                                          MHD_OPTION_URI_LOG_CALLBACK, &beginUri, &s,
                                          MHD_OPTION_NOTIFY_COMPLETED, &endRequest, &s,
                                          MHD_OPTION_NOTIFY_CONNECTION, &notifyConnection, &s,
                                          MHD_OPTION_CONNECTION_TIMEOUT, 60u,
                                          MHD_OPTION_CONNECTION_LIMIT, room,
                                          MHD_OPTION_END);
    if (daemon == nullptr) {
      for (MHD_Daemon* started : s.daemons) MHD_stop_daemon(started);
      s.daemons.clear();
      error = "cannot start serving on " + s.config.listen + " port " + std::to_string(s.port.load());
      return false;
    }
    s.daemons.push_back(daemon);
  }
  s.awaiting.resize(s.daemons.size());
  s.loops = std::make_unique<EventLoops>(*s.pool, [&s](int fd) { s.forgetConnection(fd); });
  if (!s.loops->start(s.daemons, error)) {
    for (MHD_Daemon* started : s.daemons) MHD_stop_daemon(started);
    s.daemons.clear();
    return false;
  }
  s.accepting = true;
  s.acceptor = std::thread([&s] { s.acceptConnections(); });
  return true;
}

uint16_t HttpHost::port() const { return state_->port.load(); }

bool HttpHost::reopenLog(std::string& error) {
  State& s = *state_;
  if (!s.ownLog) return true;
  const int fd = openLog(s.config.accessLog, error);
  if (fd < 0) return false;  // the old file stays in use
  // Whoever writes meanwhile writes to the old file or to the new one, each line whole.
  const bool moved = dup3(fd, s.logFd.load(), O_CLOEXEC) >= 0;
  if (!moved) error = "cannot reopen access log " + s.config.accessLog + ": " + std::strerror(errno);
  close(fd);
  return moved;
}

bool HttpHost::stop(std::chrono::milliseconds grace) {
  State& s = *state_;
  if (s.acceptor.joinable()) {
    s.accepting = false;
    ::shutdown(s.listenFd, SHUT_RDWR);  // wakes the accepting thread
    s.acceptor.join();
  }
  if (s.listenFd >= 0) close(s.listenFd);
  s.listenFd = -1;
  if (!s.daemons.empty()) {
    {
      std::unique_lock<std::mutex> guard(s.lock);
      s.stopping = true;
      s.idle.wait_for(guard, grace, [&] { return s.inFlight.load() == 0; });
    }
    // Requests still waiting for a worker get 503. The server may not stop while connections are
    // suspended: calls still running a moment later are left to the process's end.
    if (!s.pool->stop(WorkerPool::Clock::now() + std::chrono::milliseconds(500))) return false;
    s.loops->stop();
    for (MHD_Daemon* daemon : s.daemons) MHD_stop_daemon(daemon);
    s.daemons.clear();
  }
  if (s.pool) s.pool->stop();
  s.watch.stop();
  s.mounts.clear();  // unloads the plug-ins once no request can reach them
  const int logFd = s.logFd.exchange(-1);
  if (s.ownLog && logFd >= 0) close(logFd);
  s.ownLog = false;
  return true;
}

}  // namespace platform::webhost
