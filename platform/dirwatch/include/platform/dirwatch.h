#pragma once
// A folder change notification: signalled when something the filter names changes in a folder
// (and, when asked, in every folder below it, folders made later included), until it is re-armed.
// Changes that arrive while it is signalled stay pending and signal it again after re-arming.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

namespace notifyfilter {
constexpr uint32_t FILE_NAME = 0x1;
constexpr uint32_t DIR_NAME = 0x2;
constexpr uint32_t ATTRIBUTES = 0x4;
constexpr uint32_t SIZE = 0x8;
constexpr uint32_t LAST_WRITE = 0x10;
constexpr uint32_t LAST_ACCESS = 0x20;
constexpr uint32_t CREATION = 0x40;
constexpr uint32_t SECURITY = 0x100;
}  // namespace notifyfilter

class ChangeNotification {
 public:
  enum class Wait { Signalled, TimedOut, Failed };

  // Null when the folder cannot be watched (missing, not a folder, no watch left); errno says why.
  static std::unique_ptr<ChangeNotification> open(const std::string& folder, bool subtree, uint32_t filter);
  ~ChangeNotification();
  ChangeNotification(const ChangeNotification&) = delete;
  ChangeNotification& operator=(const ChangeNotification&) = delete;

  // Waits at most ms milliseconds (a negative value waits without limit).
  Wait wait(int32_t ms);
  // Clears the signalled state.
  void rearm();
  // Ends a wait under way (or the next one) at once with TimedOut; callable from any thread, so
  // that the waiting thread can be stopped without waiting out its time.
  void interrupt();

  // The inotify events a filter word stands for.
  static uint32_t inotifyMask(uint32_t filter);

 private:
  struct State;
  explicit ChangeNotification(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform
