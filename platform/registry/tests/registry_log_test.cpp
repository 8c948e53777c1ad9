// The log beside each hive: what a writer that died leaves, logs that belong to another hive, and
// several processes writing, folding and reading at once.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/registrytest.h"
#include "registry_fixture.h"

namespace {

namespace fs = std::filesystem;
using R = platform::Registry;

// 0 when the value reads as expected ("" for a missing value), else a code naming the step.
int expectString(const char* key, const char* name, const std::string& expected, int code) {
  std::string text;
  const int32_t status = R::queryString(R::Hive::LocalMachine, key, name, text);
  if (expected.empty()) return status == R::FileNotFound ? 0 : code;
  return status == R::Success && text == expected ? 0 : code;
}

class RegistryLogTest : public RegistryTest {
 protected:
  std::string hive() const { return R::hiveFile(kLM); }
  std::string log() const { return hive() + ".log"; }
  // The generation in the hive's first line: how often it was written whole.
  uint64_t generation() const {
    const std::string prefix = "# Fieldgate registry hive, generation ";
    const std::string text = fileText(hive());
    return text.rfind(prefix, 0) == 0 ? std::stoull(text.substr(prefix.size())) : 0;
  }
};

}  // namespace

// A writer that died while appending its record leaves any prefix of it, or bytes it never wrote
// (zeros where the file system extended the file). Readers ignore the record; the next writer
// cuts it off, and its own change is read after the earlier ones.
TEST_F(RegistryLogTest, ATornLastRecordIsIgnoredAtEveryOffsetAndCutOffByTheNextWrite) {
  // Written by another process: this one's copy would have applied the record before it was torn.
  ASSERT_EQ(inChild([] {
              return R::setString(kLM, "K", "a", "in the hive") + R::setString(kLM, "K", "b", "logged");
            }),
            0);
  const std::string before = fileText(log());
  // The next change is shorter than the torn one, so that what is left of it would show.
  auto writeNext = [] { return R::setString(kLM, "K", "d", "d"); };
  ASSERT_EQ(inChild(writeNext), 0);
  const std::string next = fileText(log());  // as if the torn record had never been written
  writeText(log(), before);
  ASSERT_EQ(inChild([] { return R::setString(kLM, "K", "c", "torn, and longer than the next"); }), 0);
  const std::string whole = fileText(log());
  ASSERT_GT(whole.size(), before.size());
  ASSERT_EQ(whole.compare(0, before.size(), before), 0) << "appended, not rewritten";

  struct Damage {
    const char* what;
    std::function<std::string(size_t)> bytes;  // the log with the last record damaged at offset
  } damages[] = {
      {"cut short", [&](size_t at) { return whole.substr(0, at); }},
      {"one byte changed",
       [&](size_t at) {
         std::string text = whole;
         text[at] = static_cast<char>(text[at] ^ 0x01);
         return text;
       }},
      {"zeros from there on", [&](size_t at) { return whole.substr(0, at) + std::string(whole.size() - at, '\0'); }},
  };
  for (const Damage& damage : damages) {
    for (size_t at = before.size(); at < whole.size(); ++at) {
      writeText(log(), damage.bytes(at));
      const int read = inChild([] {
        return expectString("K", "a", "in the hive", 1) + expectString("K", "b", "logged", 2) +
               expectString("K", "c", "", 3);
      });
      ASSERT_EQ(read, 0) << damage.what << " at " << at;
      ASSERT_EQ(inChild(writeNext), 0);
      const int after = inChild([] {
        return expectString("K", "a", "in the hive", 1) + expectString("K", "b", "logged", 2) +
               expectString("K", "c", "", 3) + expectString("K", "d", "d", 4);
      });
      ASSERT_EQ(after, 0) << damage.what << " at " << at;
      ASSERT_EQ(fileText(log()), next) << damage.what << " at " << at;
    }
  }
}

// A log applies only to the hive of the generation its header names. One left beside a newer
// hive (its writer died after writing the hive and before removing the log) must not undo later
// changes; one without a whole header holds nothing. The next write starts the log over.
TEST_F(RegistryLogTest, ALogOfAnotherGenerationIsNeverApplied) {
  ASSERT_EQ(R::setString(kLM, "K", "v", "first"), R::Success);
  ASSERT_EQ(R::setString(kLM, "K", "v", "stale"), R::Success);
  ASSERT_EQ(R::setString(kLM, "K", "gone", "stale"), R::Success);
  const std::string stale = fileText(log());
  ASSERT_EQ(platform::registrytest::foldLog(kLM), R::Success);
  ASSERT_EQ(R::deleteValue(kLM, "K", "gone"), R::Success);
  ASSERT_EQ(R::setString(kLM, "K", "v", "current"), R::Success);
  ASSERT_EQ(platform::registrytest::foldLog(kLM), R::Success);
  const std::string header = stale.substr(0, stale.find('\n') + 1);
  const std::string records = stale.substr(header.size());

  const struct {
    const char* what;
    std::string bytes;
  } logs[] = {
      {"an older generation's log", stale},
      {"a header cut short", header.substr(0, header.size() - 1)},
      {"no header", records},
      {"a header of another generation", "# Fieldgate registry log, generation 99. x\n" + records},
  };
  for (const auto& c : logs) {
    writeText(log(), c.bytes);
    EXPECT_EQ(inChild([] { return expectString("K", "v", "current", 1) + expectString("K", "gone", "", 2); }), 0)
        << c.what;
    ASSERT_EQ(inChild([] { return R::setString(kLM, "K", "new", "x") == R::Success ? 0 : 1; }), 0) << c.what;
    EXPECT_EQ(inChild([] {
                return expectString("K", "v", "current", 1) + expectString("K", "gone", "", 2) +
                       expectString("K", "new", "x", 3);
              }),
              0)
        << c.what;
    EXPECT_EQ(fileText(log()).find("stale"), std::string::npos) << c.what << ": the log was started over";
    ASSERT_EQ(R::deleteValue(kLM, "K", "new"), R::Success);
    ASSERT_EQ(platform::registrytest::foldLog(kLM), R::Success);
  }
}

// A hive written by hand (no generation in its first line) takes no log: the first write writes it
// whole, and a log found beside it is not its own.
TEST_F(RegistryLogTest, AHiveWrittenByHandIsWrittenWholeOnTheFirstChange) {
  ASSERT_EQ(R::setString(kLM, "K", "v", "program"), R::Success);
  ASSERT_EQ(R::setString(kLM, "K", "v", "logged"), R::Success);
  ASSERT_TRUE(fs::exists(log()));
  writeText(hive(), "[K]\n\"v\"=sz:\"by hand\"\n");
  EXPECT_EQ(expectString("K", "v", "by hand", 1), 0);
  ASSERT_EQ(R::setString(kLM, "K", "w", "next"), R::Success);
  EXPECT_FALSE(fs::exists(log()));
  const std::string text = fileText(hive());
  EXPECT_EQ(text.rfind("# Fieldgate registry hive, generation ", 0), 0u) << text;
  EXPECT_NE(text.find("\"v\"=sz:\"by hand\"\n\"w\"=sz:\"next\"\n"), std::string::npos) << text;
}

// Another process follows step by step, across folds (the values are large enough to fold the
// log every few changes): after each change it is told of, it reads exactly that state.
TEST_F(RegistryLogTest, AReaderInAnotherProcessSeesEachChange) {
  constexpr int kSteps = 120;
  auto big = [](int step) { return std::to_string(step) + std::string(3000, 'x'); };
  int toReader[2];
  int toWriter[2];
  ASSERT_EQ(pipe(toReader), 0);
  ASSERT_EQ(pipe(toWriter), 0);
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    close(toReader[1]);
    close(toWriter[0]);
    for (int step = 0; step < kSteps; ++step) {
      char byte = 0;
      if (read(toReader[0], &byte, 1) != 1) _exit(3);
      std::string text;
      const int32_t status = R::queryString(kLM, "Steps", "v", text);
      const bool deleted = step % 5 == 4;
      if (deleted ? status != R::FileNotFound : (status != R::Success || text != big(step))) _exit(1);
      if (R::keyExists(kLM, "Steps\\" + std::to_string(step)) != (step % 3 == 2 ? R::FileNotFound : R::Success))
        _exit(2);
      if (write(toWriter[1], "k", 1) != 1) _exit(3);
    }
    _exit(0);
  }
  close(toReader[0]);
  close(toWriter[1]);
  int step = 0;
  for (; step < kSteps; ++step) {
    if (step % 5 == 4) {
      ASSERT_EQ(R::deleteValue(kLM, "Steps", "v"), R::Success);
    } else {
      ASSERT_EQ(R::setString(kLM, "Steps", "v", big(step)), R::Success);
    }
    ASSERT_EQ(R::createKey(kLM, "Steps\\" + std::to_string(step)), R::Success);
    if (step % 3 == 2) {
      ASSERT_EQ(R::deleteKey(kLM, "Steps\\" + std::to_string(step)), R::Success);
    }
    ASSERT_EQ(write(toReader[1], "s", 1), 1);
    char byte = 0;
    if (read(toWriter[0], &byte, 1) != 1) break;  // the reader failed
  }
  close(toReader[1]);
  close(toWriter[0]);
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "reader exit " << WEXITSTATUS(status) << " at step " << step;
  EXPECT_GE(generation(), 4u) << "the hive was written whole at least three times after the first";
}

// Writers in several processes append and fold at once while another process reads: no change is
// lost, none is applied twice (a counter never goes back), and a fresh process reads the final
// state.
TEST_F(RegistryLogTest, ConcurrentWritersThatFoldLoseNothingAndNeverGoBack) {
  constexpr int kWriters = 3;
  constexpr int kRounds = 150;
  const std::string filler(1500, 'f');  // folds the log every few dozen changes
  std::vector<uint32_t> seen(kWriters, 0);
  RepeatingChild reader([&](bool) {
    for (int w = 0; w < kWriters; ++w) {
      uint32_t count = 0;
      const int32_t status = R::queryDword(kLM, "Shared", "count" + std::to_string(w), count);
      if (status == R::FileNotFound) continue;
      if (status != R::Success) return 1;
      if (count < seen[w]) return 2;
      seen[w] = count;
    }
    return 0;
  });
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      for (int i = 1; i <= kRounds; ++i) {
        const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
        if (R::setString(kLM, "Shared\\Values", name, name + filler) != R::Success) _exit(1);
        if (i % 4 == 0 && R::deleteValue(kLM, "Shared\\Values", name) != R::Success) _exit(2);
        if (R::setDword(kLM, "Shared", "count" + std::to_string(w), static_cast<uint32_t>(i)) != R::Success) _exit(3);
      }
      _exit(0);
    }
    writers.push_back(writer);
  }
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer exit " << WEXITSTATUS(status);
  }
  EXPECT_EQ(reader.finish(), 0) << "the reader saw a count go back (2) or failed (1)";

  const int fresh = inChild([&] {
    for (int w = 0; w < kWriters; ++w) {
      uint32_t count = 0;
      if (R::queryDword(kLM, "Shared", "count" + std::to_string(w), count) != R::Success || count != kRounds) return 1;
      for (int i = 1; i <= kRounds; ++i) {
        const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
        if (expectString("Shared\\Values", name.c_str(), i % 4 == 0 ? "" : name + filler, 2) != 0) return 2;
      }
    }
    std::string name;
    R::Value value;
    const uint32_t kept = kWriters * (kRounds - kRounds / 4);
    if (R::enumValue(kLM, "Shared\\Values", kept - 1, name, value) != R::Success) return 3;
    return R::enumValue(kLM, "Shared\\Values", kept, name, value) == R::NoMoreItems ? 0 : 3;
  });
  EXPECT_EQ(fresh, 0);
  EXPECT_GE(generation(), 4u) << "the hive was written whole at least three times after the first";
}
