/*
 * Installs two process-wide callbacks on construction and collects what they receive in two
 * vectors under one lock. Readers get copies, so a test can inspect them while other threads go on
 * reporting.
 */
#include "FCTestRecorder.h"

FCTestRecorder::FCTestRecorder() {
  platform::EventLog::setCaptureSink([this](const platform::EventRecord& record) {
    // Records of other sources are dropped before the lock is taken; notifications are not
    // filtered.
    if (record.source != "Fieldgate") return;
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(record);
  });
  platform::Notifier::setRecorder([this](const platform::Notification& notification) {
    std::lock_guard<std::mutex> guard(lock_);
    notifications_.push_back(notification);
  });
}

FCTestRecorder::~FCTestRecorder() {
  // Both callbacks hold this object's address and are replaced by empty ones before the lock and
  // vectors are destroyed.
  platform::Notifier::setRecorder({});
  platform::EventLog::setCaptureSink({});
}

std::vector<platform::EventRecord> FCTestRecorder::events() {
  std::lock_guard<std::mutex> guard(lock_);
  return events_;
}

std::vector<platform::Notification> FCTestRecorder::notifications() {
  std::lock_guard<std::mutex> guard(lock_);
  return notifications_;
}

void FCTestRecorder::clear() {
  // One lock for both vectors, so no reader sees one emptied and then a new entry slip in before
  // the other is.
  std::lock_guard<std::mutex> guard(lock_);
  events_.clear();
  notifications_.clear();
}
