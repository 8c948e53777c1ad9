/*
 * Follows notifications from Notifier::show to its three outlets: stderr, the event log and the
 * recorder. Each test installs a recorder and a capture sink, captures stderr around the calls,
 * and removes both hooks before checking. The hooks are process-wide and several capture locals by
 * reference, so they must be gone before the test returns. Further tests cover escaping, the
 * caller's error state and concurrent use.
 */
#include "platform/notify.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/eventlog.h"
#include "platform/syserr.h"

using platform::Notification;
using platform::Notifier;

namespace {

TEST(Notifier, WritesStderrEventLogAndRecorder) {
  std::vector<Notification> shown;
  std::vector<platform::EventRecord> events;
  Notifier::setRecorder([&](const Notification& n) { shown.push_back(n); });
  platform::EventLog::setCaptureSink([&](const platform::EventRecord& r) { events.push_back(r); });
  testing::internal::CaptureStderr();
  Notifier::show("Fieldgate", "The file is missing.");
  const std::string err = testing::internal::GetCapturedStderr();
  platform::EventLog::setCaptureSink({});
  Notifier::setRecorder({});

  EXPECT_EQ(err, "Fieldgate: The file is missing.\n");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Fieldgate");
  EXPECT_EQ(shown[0].text, "The file is missing.");
  ASSERT_EQ(events.size(), 1u);
  // The event keeps caption and text as two separate strings, in this order, while stderr joins
  // them with a colon.
  EXPECT_EQ(events[0].strings, (std::vector<std::string>{"Fieldgate", "The file is missing."}));
  EXPECT_NE(events[0].text.find("The file is missing."), std::string::npos);
}

TEST(Notifier, EscapedOnStderrSoThatATextCannotForgeLines) {
  std::vector<Notification> shown;
  Notifier::setRecorder([&](const Notification& n) { shown.push_back(n); });
  platform::EventLog::setCaptureSink([](const platform::EventRecord&) {});
  testing::internal::CaptureStderr();
  // The caption carries an escape sequence that would clear a terminal; the text carries a line
  // break followed by what looks like a second notification.
  Notifier::show("Fieldgate\x1b[2J", "Bad \"x\"\nFieldgate: forged\r\\\x7f");
  const std::string err = testing::internal::GetCapturedStderr();
  platform::EventLog::setCaptureSink({});
  Notifier::setRecorder({});
  // Control characters become \xHH: ESC gives \x1b, newline \x0a, carriage return \x0d and DEL
  // \x7f. Quotes and the backslash get a backslash in front, so the one real newline is the last
  // character.
  EXPECT_EQ(err, "Fieldgate\\x1b[2J: Bad \\\"x\\\"\\x0aFieldgate: forged\\x0d\\\\\\x7f\n");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Bad \"x\"\nFieldgate: forged\r\\\x7f");  // callers get the text as it was
}

TEST(Notifier, StopsRecordingAndKeepsTheCallersError) {
  int calls = 0;
  Notifier::setRecorder([&](const Notification&) { ++calls; });
  // Replaces the counting recorder before anything is shown, so its count must stay 0.
  Notifier::setRecorder({});
  platform::EventLog::setCaptureSink([](const platform::EventRecord&) {});
  // A nonzero error set beforehand: show() writes to stderr and the event log in between and has
  // to put this value back.
  platform::setLastError(ENOENT);
  testing::internal::CaptureStderr();
  Notifier::show("caption", "text");
  testing::internal::GetCapturedStderr();
  platform::EventLog::setCaptureSink({});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(platform::lastError(), ENOENT);
}

TEST(Notifier, ShowsFromManyThreadsAtOnce) {
  std::mutex lock;
  std::vector<std::string> texts;
  Notifier::setRecorder([&](const Notification& n) {
    std::lock_guard<std::mutex> guard(lock);
    texts.push_back(n.text);
  });
  platform::EventLog::setCaptureSink([](const platform::EventRecord&) {});
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([i] { Notifier::show("caption", "text " + std::to_string(i)); });
  // All threads must have finished before the capture ends and texts is read without the lock.
  for (std::thread& t : threads) t.join();
  const std::string err = testing::internal::GetCapturedStderr();
  platform::EventLog::setCaptureSink({});
  Notifier::setRecorder({});
  EXPECT_EQ(texts.size(), 8u);
  // The order of the lines is open, but each must appear whole: bytes of another thread inside
  // "caption: text 3\n" would make the search fail.
  for (int i = 0; i < 8; ++i)
    EXPECT_NE(err.find("caption: text " + std::to_string(i) + "\n"), std::string::npos);
}

}  // namespace
