#pragma once
// Service-notification message boxes of the servers. Nobody sits at a server's screen, so a box
// never blocks: caption and text go to stderr and to the system log, and tests may record them.
#include <functional>
#include <string>

namespace platform {

struct Notification {
  std::string caption;
  std::string text;
};

class Notifier {
 public:
  // Shows one notification; returns at once. Safe from any thread.
  static void show(const std::string& caption, const std::string& text);
  // Tests: every notification goes to recorder as well (an empty function stops recording).
  static void setRecorder(std::function<void(const Notification&)> recorder);
};

}  // namespace platform
