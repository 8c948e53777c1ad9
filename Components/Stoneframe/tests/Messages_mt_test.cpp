// Message sets, message objects and the central log used by several threads at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "../ErrorHandling/src/SFSystem.h"
#include "EFCentralLog.h"
#include "EFCentralLogMsg.h"
#include "EFMessage.h"
#include "EFMessageSet.h"
#include "TempFolder.h"
#include "platform/kessvc.h"

namespace ks = platform::kessvc;

namespace {

// Writes a message file of its own for each test, with message 1 taking one insert and message 2
// taking none.
class MessagesMt : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("FIELDGATE_REGISTRY_DIR", folder.file("registry").c_str(), 1);
    setenv("KES_SF_RENDITION_PATH", folder.path().c_str(), 1);
    // The file lies in the executable's folder, which test processes running at the same time may
    // share. The process id and a random number keep their names apart.
    std::mt19937_64 random(std::random_device{}());
    name = "sfmt-" + std::to_string(getpid()) + "-" + std::to_string(random()) + ".msg";
    // The tests ask for the set by its bare name, so the file has to be beside the executable to
    // be found.
    path = sfsys::besideFile(sfsys::executablePath(), name);
    ASSERT_TRUE(ks::writeMessageFile(path, {{1, "one %1"}, {2, "two"}}));
  }
  // The message file is outside the temporary folder and has to be removed separately.
  void TearDown() override { std::remove(path.c_str()); }
  TempFolder folder;
  std::string name;
  std::string path;
};

TEST_F(MessagesMt, ThreadsShareOneSetAndItsCache) {
  std::vector<std::thread> threads;
  // Each thread counts in its own slot and the slots are read after the joins, so no lock is
  // needed.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        // The argument is unique over all threads: thread 2 at round 5 uses 2005. A text formatted
        // with another thread's insert therefore never matches.
        const std::string arg = std::to_string(t * 1000 + i);
        if (EFMessageSet::getMsg(name, 1, arg.c_str(), nullptr) != "one " + arg) ++wrong[t];
        if (EFMessageSet::getCachedMsg(name, 2) != "two") ++wrong[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  // Once the sets are destroyed, the message services they started must have stopped too.
  EFMessageSet::destroyInstances();
  EXPECT_FALSE(ks::servicesStarted());
}

TEST_F(MessagesMt, OneThreadOpensTheObjectOthersWait) {
  // The object and its file are prepared before any thread starts, so the threads meet only in
  // getMessage. The release at the end matches this call.
  EFMessage* message = EFMessage::aquire("mt");
  message->addMessageFile("english", path.c_str());
  std::vector<std::thread> threads;
  std::vector<std::string> texts(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] { texts[t] = EFMessage::instance("mt")->getMessage(1, 101, t, 106); });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(texts[t], "one " + std::to_string(t));
  EFMessage::release("mt");
}

TEST_F(MessagesMt, CentralLogsOfSeveralThreadsWriteWholeRecords) {
  // The file name is one for the process and every constructor resets it, so the logs are set
  // up before any thread writes, as a program sets up its logging.
  std::vector<std::unique_ptr<EFCentralLog>> logs;
  for (int t = 0; t < 4; ++t) {
    logs.push_back(std::make_unique<EFCentralLog>());
    logs.back()->setDirectory(folder.path());
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each text is "T" and one digit, two characters long. A record torn by another thread would
      // show another length or end the reading early, leaving fewer than 4 x 100 records.
      for (int i = 0; i < 100; ++i)
        logs[t]->write(("T" + std::to_string(t)).c_str(), "c", 4, nullptr, nullptr, nullptr);
    });
  }
  for (auto& thread : threads) thread.join();
  std::ifstream in(folder.file("TWRMessage.log"), std::ios::binary);
  int records = 0;
  for (EFCentralLogMsg msg; in >> msg, static_cast<bool>(in);) {
    EXPECT_EQ(msg.text.size(), 2u);
    ++records;
  }
  EXPECT_EQ(records, 400);
}

}  // namespace
