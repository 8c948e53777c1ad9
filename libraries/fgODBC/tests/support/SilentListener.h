#pragma once
// A TCP port on 127.0.0.1 whose connections the kernel accepts and nobody ever answers: a
// database server that hangs at the login.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

class SilentListener {
 public:
  SilentListener() {
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(socket_, 8) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      if (socket_ >= 0) close(socket_);
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() {
    for (const int taken : taken_) close(taken);
    close(socket_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

  // Takes the next connection within the deadline, and still answers nothing on it; whether
  // one came. A client that waits for the login is then known to be inside its connect.
  bool takeConnection(std::chrono::milliseconds deadline) {
    pollfd waiting{socket_, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(deadline.count())) != 1) return false;
    const int taken = accept(socket_, nullptr, nullptr);
    if (taken < 0) return false;
    taken_.push_back(taken);
    return true;
  }

 private:
  std::vector<int> taken_;
  int socket_ = -1;
  int port_ = 0;
};
