#include "HttpHost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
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
#include <vector>

#include "ConnectionWatch.h"
#include "HostExchange.h"
#include "LogText.h"
#include "PluginBridge.h"
#include "WorkerPool.h"

namespace platform::webhost {

namespace {

constexpr off_t kSmallFile = 64 * 1024;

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
  HostConfig config;
  std::vector<std::unique_ptr<MountEntry>> mounts;
  MHD_Daemon* daemon = nullptr;
  std::atomic<uint16_t> port{0};  // known once listening; requests may come before it is set
  std::unique_ptr<WorkerPool> pool;
  ConnectionWatch watch;
  int logFd = -1;
  bool ownLog = false;
  std::mutex logLock;

  std::mutex lock;
  std::condition_variable idle;
  int inFlight = 0;
  bool stopping = false;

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
};

namespace {

// One request from its request line to its completion. A request for a plug-in is a job of the
// worker pool once its body is in; its connection is suspended meanwhile.
struct RequestState final : PoolJob {
  MHD_Connection* connection = nullptr;
  ConnectionWatch::Watched* watched = nullptr;
  std::string rawUri;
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
    MHD_Connection* const resumed = connection;
    call.store(Call::done, std::memory_order_release);
    MHD_resume_connection(resumed);  // the request may be gone once this returns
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

}  // namespace

void HttpHost::State::writeLog(const RequestState& r) {
  if (config.accessLog == "off") return;
  char when[64];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S %z", &local);
  // A request whose header never ended has no method or protocol.
  const auto field = [](std::string& into, const std::string& text) {
    if (text.empty()) into += '-';
    appendLogText(into, text);
  };
  std::string line;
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
  std::lock_guard<std::mutex> guard(logLock);  // the descriptor changes when the log is reopened
  if (logFd < 0) return;
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(logFd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

namespace {

MHD_Result queue(HttpHost::State& host, MHD_Connection* connection, RequestState& r, const HostResponse& reply) {
  MHD_Response* response = MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()),
                                                           MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  for (const auto& [name, value] : reply.headers) {
    // The servers' headers pass as they are; anything that could split the reply is dropped.
    if (!validHeaderName(name) || !validHeaderValue(value)) continue;
    MHD_add_response_header(response, name.c_str(), value.c_str());
  }
  bool closing = reply.closeConnection;
  {
    std::lock_guard<std::mutex> guard(host.lock);
    closing = closing || host.stopping;
  }
  if (closing) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned int>(reply.status), response);
  MHD_destroy_response(response);
  r.status = reply.status;
  r.bytes = reply.body.size();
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
// there is no such file.
int openInside(const MountEntry& mount, std::string& relative) {
  int fd = openBeneath(mount.folderFd, relative);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    relative += "/index.html";
    fd = openBeneath(mount.folderFd, relative);
  }
  return fd;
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
  const int fd = openInside(*r.mount, relative);
  if (fd < 0) return queueStatus(host, connection, r, errno == EACCES ? 403 : 404);
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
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
  bool closing;
  {
    std::lock_guard<std::mutex> guard(host.lock);
    closing = host.stopping;
  }
  if (closing) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
  MHD_destroy_response(response);
  r.status = MHD_HTTP_OK;
  r.bytes = request.method == "HEAD" ? 0 : static_cast<uint64_t>(info.st_size);
  return result;
}

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* request = static_cast<HostRequest*>(cls);
  request->headers.emplace_back(key != nullptr ? key : "", value != nullptr ? value : "");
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
  MHD_get_connection_values(connection, MHD_HEADER_KIND, &collectHeader, &request);
  request.serverPort = host.port.load();
  r.mount = host.findMount(request.rawPath);
  if (r.mount != nullptr) {
    request.mountPath = r.mount->mount.urlPath;
    request.pathInfo = request.rawPath.substr(std::min(request.rawPath.size(), request.mountPath == "/" ? 0 : request.mountPath.size()));
  }
}

bool sameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Framing that two servers on the way could read apart (the request-smuggling shapes) is refused
// rather than guessed at. The declared body length comes back when there is one.
bool soundFraming(const HostRequest& request, std::optional<uint64_t>& length) {
  bool chunked = false;
  int hosts = 0;
  for (const auto& [name, value] : request.headers) {
    if (sameText(name, "Host")) {
      ++hosts;
    } else if (sameText(name, "Transfer-Encoding")) {
      chunked = true;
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
  if (length && chunked) return false;
  if (hosts > 1) return false;
  return hosts == 1 || request.protocol != "HTTP/1.1";
}

MHD_Result handleRequest(void* cls, MHD_Connection* connection, const char*, const char* method, const char* version,
                         const char* uploadData, size_t* uploadSize, void** context) {
  auto& host = *static_cast<HttpHost::State*>(cls);
  auto* r = static_cast<RequestState*>(*context);
  if (r == nullptr) return MHD_NO;

  if (!r->started) {
    r->started = true;
    beginRequest(host, connection, *r, method, version);
    ConnectionWatch::setDeadline(r->watched, std::chrono::seconds(host.config.bodyTimeout));
    std::optional<uint64_t> length;
    if (!soundFraming(r->request, length)) return queueStatus(host, connection, *r, 400);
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
      if (!host.pool->reserve()) return queueStatus(host, connection, *r, 503);
      r->call.store(RequestState::Call::queued, std::memory_order_relaxed);
      // Suspended before the job is handed over, so that its resumption cannot come first.
      MHD_suspend_connection(connection);
      host.pool->submit(r);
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

std::string clientAddressOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr) return {};
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr* address = info->client_addr;
  if (address->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  else if (address->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  return text;
}

void* beginUri(void* cls, const char* uri, MHD_Connection* connection) {
  auto& host = *static_cast<HttpHost::State*>(cls);
  auto* r = new (std::nothrow) RequestState;
  if (r == nullptr) return nullptr;
  r->connection = connection;
  r->watched = watchedOf(connection);
  r->rawUri = uri != nullptr ? uri : "";
  r->request.clientAddress = clientAddressOf(connection);  // also for a request whose header never ends
  std::lock_guard<std::mutex> guard(host.lock);
  ++host.inFlight;
  return r;
}

void endRequest(void* cls, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
  auto& host = *static_cast<HttpHost::State*>(cls);
  auto* r = static_cast<RequestState*>(*context);
  if (r == nullptr) return;
  *context = nullptr;
  // The connection waits for its next request, which has a header deadline of its own.
  ConnectionWatch::setDeadline(r->watched, std::chrono::seconds(host.config.headerTimeout));
  host.writeLog(*r);
  delete r;
  std::lock_guard<std::mutex> guard(host.lock);
  --host.inFlight;
  if (host.inFlight == 0) host.idle.notify_all();
}

// The socket context of a connection is its entry in the deadline watch.
void notifyConnection(void* cls, MHD_Connection* connection, void** socketContext, MHD_ConnectionNotificationCode code) {
  auto& host = *static_cast<HttpHost::State*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info == nullptr) return;
    ConnectionWatch::Watched* watched = host.watch.watch(info->connect_fd);
    ConnectionWatch::setDeadline(watched, std::chrono::seconds(host.config.headerTimeout));
    *socketContext = watched;
    return;
  }
  host.watch.forget(static_cast<ConnectionWatch::Watched*>(*socketContext));
  *socketContext = nullptr;
}

void logError(void*, const char* format, va_list arguments) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  std::fprintf(stderr, "fgwhttpd: %s\n", logText(line).c_str());
}

int openLog(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) error = "cannot open access log " + path + ": " + std::strerror(errno);
  return fd;
}

}  // namespace

HttpHost::HttpHost(HostConfig config) : state_(std::make_unique<State>()) { state_->config = std::move(config); }

HttpHost::~HttpHost() { stop(std::chrono::milliseconds(0)); }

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
  // epoll: no bound on descriptor numbers, so the connection limit is the configured one.
  unsigned int flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET, s.config.listen.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(s.config.port);
  } else if (inet_pton(AF_INET6, s.config.listen.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(s.config.port);
    flags |= MHD_USE_IPv6;
  } else {
    error = "bad listen address " + s.config.listen;
    return false;
  }
  s.pool = std::make_unique<WorkerPool>(s.config.workers(), s.config.workerQueue);
  // Deadlines are checked a few times within the shortest of them.
  const uint32_t shortest = std::min(s.config.headerTimeout, s.config.bodyTimeout);
  s.watch.start(std::chrono::milliseconds(std::clamp<uint32_t>(shortest * 100, 50, 1000)));
  const unsigned int threads = std::max(1u, std::thread::hardware_concurrency());
  s.daemon = MHD_start_daemon(flags, s.config.port, nullptr, nullptr, &handleRequest, &s,
                              MHD_OPTION_EXTERNAL_LOGGER, &logError, nullptr,
                              MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
                              MHD_OPTION_THREAD_POOL_SIZE, threads,
                              MHD_OPTION_URI_LOG_CALLBACK, &beginUri, &s,
                              MHD_OPTION_NOTIFY_COMPLETED, &endRequest, &s,
                              MHD_OPTION_NOTIFY_CONNECTION, &notifyConnection, &s,
                              MHD_OPTION_CONNECTION_TIMEOUT, 60u,
                              MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned int>(s.config.maxConnections),
                              MHD_OPTION_PER_IP_CONNECTION_LIMIT,
                              static_cast<unsigned int>(s.config.maxConnectionsPerClient),
                              MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
                              MHD_OPTION_END);
  if (s.daemon == nullptr) {
    error = "cannot listen on " + s.config.listen + " port " + std::to_string(s.config.port);
    return false;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(s.daemon, MHD_DAEMON_INFO_BIND_PORT);
  s.port = info != nullptr ? info->port : s.config.port;
  return true;
}

uint16_t HttpHost::port() const { return state_->port.load(); }

bool HttpHost::reopenLog(std::string& error) {
  State& s = *state_;
  if (!s.ownLog) return true;
  const int fd = openLog(s.config.accessLog, error);
  if (fd < 0) return false;  // the old file stays in use
  std::lock_guard<std::mutex> guard(s.logLock);
  close(s.logFd);
  s.logFd = fd;
  return true;
}

void HttpHost::stop(std::chrono::milliseconds grace) {
  State& s = *state_;
  if (s.daemon != nullptr) {
    {
      std::lock_guard<std::mutex> guard(s.lock);
      s.stopping = true;
    }
    const MHD_socket listener = MHD_quiesce_daemon(s.daemon);
    if (listener != MHD_INVALID_SOCKET) close(listener);
    {
      std::unique_lock<std::mutex> guard(s.lock);
      s.idle.wait_for(guard, grace, [&] { return s.inFlight == 0; });
    }
    // Requests still waiting for a worker get 503; running plug-in calls are let finish, since
    // the server may not stop while connections are suspended.
    s.pool->stop();
    MHD_stop_daemon(s.daemon);
    s.daemon = nullptr;
  }
  if (s.pool) s.pool->stop();
  s.watch.stop();
  s.mounts.clear();  // unloads the plug-ins once no request can reach them
  if (s.ownLog && s.logFd >= 0) close(s.logFd);
  s.logFd = -1;
  s.ownLog = false;
}

}  // namespace platform::webhost
