#pragma once
#include <mutex>
#include <vector>

#include "platform/eventlog.h"
#include "platform/notify.h"

// Records, while it lives, the event-log records of source "Fieldgate" and the notifications.
class FCTestRecorder {
 public:
  FCTestRecorder();
  ~FCTestRecorder();
  FCTestRecorder(const FCTestRecorder&) = delete;
  FCTestRecorder& operator=(const FCTestRecorder&) = delete;

  std::vector<platform::EventRecord> events();
  std::vector<platform::Notification> notifications();
  void clear();

 private:
  std::mutex lock_;
  std::vector<platform::EventRecord> events_;
  std::vector<platform::Notification> notifications_;
};
