/*
 * Writes HTTP requests to loopback sockets and parses or collects what comes back. httpExchange()
 * does a whole exchange on a connection of its own, from the request pieces to a parsed HttpReply,
 * while RawConnection leaves sending and reading to the caller. Both send through sendAll(). Their
 * time limits differ: httpExchange() allows a fixed time for each wait, RawConnection's reading
 * methods take one deadline for the whole call.
 */
#include "HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int kTimeoutMs = 20000;

bool sendAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the peer into an error return, where SIGPIPE would end the test process.
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Appends what arrives; false at the end of the connection, an error or the timeout.
bool receiveMore(int fd, std::string& into) {
  pollfd p{fd, POLLIN, 0};
  // The timeout starts anew with each call, so a reply that keeps trickling in may take longer
  // than 20 seconds in total.
  if (poll(&p, 1, kTimeoutMs) <= 0) return false;
  char buffer[65536];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  into.append(buffer, static_cast<size_t>(n));
  return true;
}

}  // namespace

std::string HttpReply::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  return {};
}

std::vector<std::string> HttpReply::headersNamed(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers)
    if (strcasecmp(key.c_str(), name.c_str()) == 0) values.push_back(value);
  return values;
}

HttpReply httpExchange(uint16_t port, const std::vector<std::string>& pieces, std::chrono::milliseconds pause) {
  HttpReply reply;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return reply;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return reply;
  }
  // The pause falls between pieces, not before the first or after the last. After a failed send
  // the reply is still read.
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && pause.count() > 0) std::this_thread::sleep_for(pause);
    if (!sendAll(fd, pieces[i])) break;  // the server may answer before it has read everything
  }

  std::string data;
  size_t headerEnd;
  // One receive may bring the header block and part of the body together. What follows the blank
  // line becomes the start of the body below.
  while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
    if (!receiveMore(fd, data)) {
      ::close(fd);
      return reply;
    }
  const std::string head = data.substr(0, headerEnd);
  size_t lineEnd = head.find("\r\n");
  const std::string statusLine = head.substr(0, lineEnd);
  const size_t blank = statusLine.find(' ');
  // In "HTTP/1.1 404 Not Found" the first blank is at 8, and atoi reads 404 from position 9. A
  // line without a blank gives status 0.
  reply.status = blank == std::string::npos ? 0 : std::atoi(statusLine.c_str() + blank + 1);
  // head ends before the blank line, so the last header has no line end after it and the search
  // for one ends the loop.
  while (lineEnd != std::string::npos) {
    const size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const size_t colon = line.find(':');
    // lineEnd has already moved on, so skipping a line without a colon cannot loop forever.
    if (colon == std::string::npos) continue;
    const size_t value = line.find_first_not_of(' ', colon + 1);
    reply.headers.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
  }
  reply.received = true;
  reply.body = data.substr(headerEnd + 4);
  const std::string length = reply.header("Content-Length");
  if (!length.empty()) {
    const size_t wanted = std::strtoull(length.c_str(), nullptr, 10);
    while (reply.body.size() < wanted && receiveMore(fd, reply.body)) {
    }
    // A body shorter than its Content-Length also makes received false, although status and
    // headers are filled in by then.
    if (reply.body.size() < wanted) reply.received = false;
  } else {
    // Without a length the end of the connection marks the end of the body, which is why the
    // request texts ask for Connection: close.
    while (receiveMore(fd, reply.body)) {
    }
  }
  ::close(fd);
  return reply;
}

std::string getRequest(const std::string& target, const std::string& extraHeaders) {
  // Each line in extraHeaders must bring its own "\r\n", because the blank line that ends the head
  // follows directly.
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders + "\r\n";
}

std::string postHead(const std::string& target, const std::string& type, size_t length,
                     const std::string& extraHeaders) {
  // Only the head is built here. The caller sends the body, length bytes of it, as further pieces.
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(length) + "\r\n" + extraHeaders + "\r\n";
}

RawConnection::RawConnection(uint16_t port, const char* from, int receiveBuffer) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  // The buffer size is set before connect() because TCP agrees on its window scaling during the
  // handshake.
  if (receiveBuffer != 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The local port stays 0, so the kernel picks a free one. If any of the three steps fails, fd_
  // returns to -1 and connected() is false.
  if (inet_pton(AF_INET, from, &local.sin_addr) != 1 ||
      ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(const std::string& data) { return fd_ >= 0 && sendAll(fd_, data); }

bool RawConnection::readable(std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLIN, 0};
  // The end of the connection counts as readable too, so the recv() that follows may return 0.
  return fd_ >= 0 && ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

bool RawConnection::readToClose(std::string& into, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readable(left)) return false;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A reset counts as closed as well, so true does not promise that the server ended in good
    // order.
    if (n <= 0) return true;  // the end, or a reset
    into.append(buffer, static_cast<size_t>(n));
  }
}

bool RawConnection::readUntil(const std::string& text, std::string& into, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The search covers all of into, including text from before the call, so a match already there
  // returns true without reading. Bytes that arrived after the match stay in into.
  while (into.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readable(left)) return false;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into.append(buffer, static_cast<size_t>(n));
  }
  return true;
}
