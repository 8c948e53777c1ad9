/*
 * Four writer threads each add 40 values to one key while two readers keep asking for its first
 * value, then the main thread queries all 160 back. The threads work on the same hive within one
 * process and otherwise write only to two atomic flags and an atomic counter. The writers are
 * joined before the stop flag is set, so the readers go on until the last write has returned.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "registry_fixture.h"

namespace {

using R = platform::Registry;

TEST_F(RegistryTest, ThreadsWritingAndReadingAtOnceLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kValues = 40;
  // Large enough that the log is folded into the hive now and then while the threads run.
  const std::string filler(2000, 'f');
  std::atomic<bool> readerFailed{false};
  std::atomic<bool> writersDone{false};
  // Two readers, so that reads of the kept copy also meet each other.
  auto read = [&] {
    while (!writersDone.load()) {
      std::string name;
      R::Value value;
      const int32_t status = R::enumValue(kLM, "Shared", 0, name, value);
      // Until the first write has made the key, FileNotFound is a normal answer. Other codes set a
      // flag that the main thread checks after the joins.
      if (status != R::Success && status != R::FileNotFound && status != R::NoMoreItems) readerFailed = true;
    }
  };
  std::thread readers[] = {std::thread(read), std::thread(read)};
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([w, &failures, &filler] {
      for (int i = 0; i < kValues; ++i) {
        const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
        if (R::setString(kLM, "Shared", name, name + filler) != R::Success) ++failures;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  writersDone = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(readerFailed.load());
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValues; ++i) {
      const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
      std::string text;
      ASSERT_EQ(R::queryString(kLM, "Shared", name, text), R::Success) << name;
      EXPECT_EQ(text, name + filler);
    }
  }
}

}  // namespace
