#pragma once
// A small HTTP/1.1 client over a loopback socket, for talking to fgwhttpd as a browser would.
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct HttpReply {
  bool received = false;  // a whole status line and header block arrived
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name, without regard to case; "" when there is none.
  std::string header(const std::string& name) const;
  std::vector<std::string> headersNamed(const std::string& name) const;
};

// Connects, sends the pieces with a pause between them, and reads one reply (to its
// Content-Length, or to the end of the connection). Connection failures give received == false.
HttpReply httpExchange(uint16_t port, const std::vector<std::string>& pieces,
                       std::chrono::milliseconds pause = std::chrono::milliseconds(0));

// Request texts; every request asks the server to close the connection after the reply.
std::string getRequest(const std::string& target, const std::string& extraHeaders = {});
std::string postHead(const std::string& target, const std::string& type, size_t length,
                     const std::string& extraHeaders = {});

// One connection driven byte by byte, for clients that are slow, odd or many.
class RawConnection {
 public:
  // Connects from the given local address (any of 127/8 reaches a loopback server); a receive
  // buffer size other than 0 makes a client that takes little at a time.
  explicit RawConnection(uint16_t port, const char* from = "127.0.0.1", int receiveBuffer = 0);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(const std::string& data);
  // Appends what arrives until the server closes the connection: false when it is still open
  // after the timeout.
  bool readToClose(std::string& into, std::chrono::milliseconds timeout);
  // Appends what arrives until text is among it: false on close or timeout first.
  bool readUntil(const std::string& text, std::string& into, std::chrono::milliseconds timeout);
  // Waits at most timeout for something to read (data or the end): whether there was.
  bool readable(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
};
