// The calls the service framework makes: message sets, threads, events, locks and the cipher.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/kessvc.h"

using namespace platform::kessvc;
namespace fs = std::filesystem;

namespace {

// A folder of its own for each test that makes one. The destructor removes it with everything in
// it, so files written by one test are not there for the next.
class TempDir {
 public:
  // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a string
  // literal. The result points into that local array and is copied into path_ before it goes out
  // of scope.
  TempDir() {
    char pattern[] = "/tmp/kessvc-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string pop(int32_t set) {
  char* text = kesMessageSetPopNLS(set);
  if (text == nullptr) return "<none>";
  std::string out = text;
  std::free(text);
  return out;
}

// Writes the bytes exactly as given, so a test can make files that writeMessageFile would not. The
// temporary stream closes at the end of the statement, so the file is complete when this returns.
void writeRaw(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(KessvcMessages, StatusOfEveryKindOfFile) {
  TempDir dir;
  ASSERT_TRUE(writeMessageFile(dir.file("ok.msg"), {{1, "one"}}));
  ASSERT_TRUE(writeMessageFile(dir.file("empty.msg"), {}));
  writeRaw(dir.file("noversion.msg"), "1\tone\n");
  // The body "1\tone\n" is 6 bytes long, so here the length is right and only the CRC is wrong.
  // The next file claims 7 bytes, and both give the same status.
  writeRaw(dir.file("badcrc.msg"), "KESMSG 1\nLENGTH 6 CRC 00000000\n1\tone\n");
  writeRaw(dir.file("badlength.msg"), "KESMSG 1\nLENGTH 7 CRC 00000000\n1\tone\n");
  fs::create_directory(dir.file("folder.msg"));
  const struct {
    std::string name;
    int32_t status;
  } cases[] = {{"ok.msg", setOk},          {"missing.msg", setNotOpened}, {"empty.msg", setEmpty},
               {"noversion.msg", setNoVersion}, {"badcrc.msg", setBadCheck}, {"badlength.msg", setBadCheck},
               {"folder.msg", setReadError}};
  for (const auto& c : cases) {
    const int32_t set = kesMessageSetCreateNLS(dir.file(c.name).c_str());
    // Creation gives a handle even for a file that cannot be used; the reason is in the status.
    // Only a set with setOk takes a push, and the others answer 0.
    ASSERT_NE(set, 0) << c.name;
    EXPECT_EQ(kesMessageSetGetStatus(set), c.status) << c.name;
    EXPECT_EQ(kesMessageSetPush(set, 1, tagEnd), c.status == setOk ? 1 : 0) << c.name;
    EXPECT_EQ(kesMessageSetDestroy(set), 0);
  }
  EXPECT_EQ(kesMessageSetCreateNLS(nullptr), 0);
  EXPECT_NE(kesMessageSetCreateNLS(""), 0) << "an empty path is a file that cannot be opened";
}

// The common CRC-32, one bit at a time: it starts from all ones, shifts right with the reflected
// polynomial and inverts the result. Being separate from the library's own code, it lets the tests
// notice a change in the file format.
uint32_t crc(const std::string& bytes) {
  uint32_t c = ~0u;
  for (const unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

// Puts a correct header before any body, well formed or not. Length and CRC cover the body alone,
// not the two header lines: "1\tone\n" gives LENGTH 6 followed by the CRC as eight lower-case hex
// digits.
std::string withCheck(const std::string& body) {
  char check[64];
  std::snprintf(check, sizeof check, "LENGTH %zu CRC %08x\n", body.size(), crc(body));
  return "KESMSG 1\n" + std::string(check) + body;
}

TEST(KessvcMessages, MalformedLinesAreReadErrors) {
  TempDir dir;
  // In turn: no tab after the number, a number that is not numeric, no number at all, and an
  // escape that is not known. The check line is right for each, otherwise the status would be
  // setBadCheck and the line itself would go untested.
  for (const std::string body : {"1 no tab\n", "x\ttext\n", "\ttext\n", "1\tbad \\q escape\n"}) {
    writeRaw(dir.file("bad.msg"), withCheck(body));
    const int32_t set = kesMessageSetCreateNLS(dir.file("bad.msg").c_str());
    EXPECT_EQ(kesMessageSetGetStatus(set), setReadError) << body;
    kesMessageSetDestroy(set);
  }
  // The file holds a backslash and an n after %1, and then a real line end. The escape is turned
  // into a newline on loading, so the text pops as "fine x" with a newline.
  writeRaw(dir.file("good.msg"), withCheck("12\tfine %1\\n\n"));
  const int32_t set = kesMessageSetCreateNLS(dir.file("good.msg").c_str());
  EXPECT_EQ(kesMessageSetGetStatus(set), setOk) << "the check line is computed as the library does";
  EXPECT_EQ(kesMessageSetPush(set, 12, tagText, "x", tagEnd), 1);
  EXPECT_EQ(pop(set), "fine x\n");
  kesMessageSetDestroy(set);
}

TEST(KessvcMessages, PlaceholderRules) {
  TempDir dir;
  const std::string path = dir.file("p.msg");
  // Message 5 also tests the writer: carriage return, newline, tab and backslash must survive
  // being written to a line-based file and read back.
  ASSERT_TRUE(writeMessageFile(path, {{1, "a=%1 b=%2"},
                                      {2, "100%% of %1"},
                                      {3, "%1 then %3 and %0"},
                                      {4, "%12|%1x"},
                                      {5, "line\r\nend\t\\"},
                                      {6, "trailing %"},
                                      {7, "no placeholders"}}));
  const int32_t set = kesMessageSetCreateNLS(path.c_str());
  ASSERT_EQ(kesMessageSetGetStatus(set), setOk);
  // Arguments are numbered from 1 and "%%" gives one percent sign. A placeholder without an
  // argument stays as written, as does %0. All digits are read together, so "%12" is number 12 and
  // not %1 followed by a 2, while "%1x" is %1 and an x. A null text prints as nothing, and
  // arguments left over are ignored.
  const struct {
    // Each case has other argument types for a variadic call, which a table cannot hold as data. A
    // lambda without captures converts to this plain function pointer, so the set is passed in.
    int32_t (*push)(int32_t set);
    std::string text;
  } cases[] = {
      {[](int32_t s) { return kesMessageSetPush(s, 1, tagLong, -5, tagText, "x", tagEnd); }, "a=-5 b=x"},
      {[](int32_t s) { return kesMessageSetPush(s, 1, tagUnsigned, -1, tagHex, 255, tagEnd); }, "a=4294967295 b=ff"},
      {[](int32_t s) { return kesMessageSetPush(s, 1, tagDouble, 2.5, tagText, nullptr, tagEnd); }, "a=2.5 b="},
      {[](int32_t s) { return kesMessageSetPush(s, 2, tagLong, 7, tagEnd); }, "100% of 7"},
      {[](int32_t s) { return kesMessageSetPush(s, 3, tagText, "p", tagEnd); }, "p then %3 and %0"},
      {[](int32_t s) { return kesMessageSetPush(s, 4, tagText, "q", tagText, "r", tagEnd); }, "%12|qx"},
      {[](int32_t s) { return kesMessageSetPush(s, 5, tagEnd); }, "line\r\nend\t\\"},
      {[](int32_t s) { return kesMessageSetPush(s, 6, tagEnd); }, "trailing %"},
      {[](int32_t s) { return kesMessageSetPush(s, 7, tagText, "unused", tagEnd); }, "no placeholders"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.push(set), 1) << c.text;
    // The pop also ends the request. Without it the next case with the same message number would
    // add its arguments to this one's.
    EXPECT_EQ(pop(set), c.text);
  }
  EXPECT_EQ(kesMessageSetCount(set), 0);
  kesMessageSetDestroy(set);
}

TEST(KessvcMessages, PushesOfOneRequestAddUpUntilThePop) {
  TempDir dir;
  const std::string path = dir.file("r.msg");
  ASSERT_TRUE(writeMessageFile(path, {{1, "%1,%2"}, {2, "[%1]"}}));
  const int32_t set = kesMessageSetCreateNLS(path.c_str());
  // The first push leaves "3,%2". The second has the same message number, so its argument becomes
  // %2 and the text is made again as "3,t", still as one entry.
  EXPECT_EQ(kesMessageSetPush(set, 1, tagLong, 3, tagEnd), 1);
  EXPECT_EQ(kesMessageSetPush(set, 1, tagText, "t", tagEnd), 1);
  EXPECT_EQ(kesMessageSetCount(set), 1) << "the second push replaces the request's text";
  EXPECT_EQ(pop(set), "3,t");
  EXPECT_EQ(kesMessageSetPush(set, 1, tagText, "new", tagEnd), 1);
  EXPECT_EQ(pop(set), "new,%2") << "a popped request leaves nothing behind";
  EXPECT_EQ(kesMessageSetPush(set, 1, tagLong, 1, tagEnd), 1);
  EXPECT_EQ(kesMessageSetPush(set, 2, tagLong, 2, tagEnd), 1);
  EXPECT_EQ(kesMessageSetCount(set), 2) << "another number starts another request";
  // Texts come out in the order their requests were started.
  EXPECT_EQ(pop(set), "1,%2");
  EXPECT_EQ(pop(set), "[2]");
  EXPECT_EQ(kesMessageSetPush(set, 99, tagEnd), 0) << "no such message";
  EXPECT_EQ(kesMessageSetGetStatus(set), setOk);
  // The push is refused as a whole: the pop after it finds nothing, not even message 1 with its
  // placeholders unfilled.
  EXPECT_EQ(kesMessageSetPush(set, 1, 104, 1, tagEnd), 0) << "unknown tag";
  EXPECT_EQ(pop(set), "<none>");
  kesMessageSetDestroy(set);
  EXPECT_EQ(kesMessageSetGetStatus(set), setNotOpened) << "a destroyed handle";
}

TEST(KessvcMessages, StartQueuesATextOnTheStartingThread) {
  // The set belongs to the calling thread, and asking again gives the same handle. Texts from
  // earlier work on this thread may still be in it, so it is emptied before the count of 1 below
  // is checked.
  const int32_t set = kesThreadGetMessageSet(0);
  EXPECT_EQ(set, kesThreadGetMessageSet(0));
  while (kesMessageSetCount(set) > 0) std::free(kesMessageSetPopNLS(set));
  ASSERT_EQ(servicesProcessInitialize(itemProduct, "", itemLogName, "", itemProgramsFolder, "/p/",
                                      itemIniFile, "/p/x.ini", itemEnd),
            ok);
  EXPECT_EQ(serviceItem(itemProgramsFolder), "/p/");
  EXPECT_EQ(kesMessageSetCount(set), 1);
  int32_t other = 0;
  // Another thread gets a set of its own, so the start message does not show there. The join comes
  // before the read of other.
  std::thread([&] { other = kesMessageSetCount(kesThreadGetMessageSet(0)); }).join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(pop(set), "Services started.");
  EXPECT_EQ(servicesProcessTerminate(0), ok);
  // The services have been ended by now, so this refusal is about the list and not about a start
  // already made.
  EXPECT_EQ(servicesProcessInitialize(itemProduct, "x", itemEnd), badItemList) << "no ini file";
}

TEST(KessvcMutex, DefaultKindIsReentrantPlainKindRefuses) {
  KesMutex* recursive = nullptr;
  KesMutex* plain = nullptr;
  // With 6 before the final 0 the lock can be taken again by its holder; with 0 alone a second
  // lock by the same thread fails at once instead of blocking. A kind of 3 is refused below.
  ASSERT_EQ(kesMutexCreate(&recursive, 6, 0), 0);
  ASSERT_EQ(kesMutexCreate(&plain, 0), 0);
  EXPECT_EQ(kesMutexLock_(recursive, __FILE__, __LINE__), 0);
  EXPECT_EQ(kesMutexLock_(recursive, __FILE__, __LINE__), 0);
  EXPECT_EQ(kesMutexLock_(plain, __FILE__, __LINE__), 0);
  EXPECT_LT(kesMutexLock_(plain, __FILE__, __LINE__), 0);
  // The tries run on another thread because the holder could simply enter the reentrant lock
  // again. A busy lock answers 1, and the -1 set here shows that the calls were made.
  int32_t tried[2] = {-1, -1};
  std::thread([&] {
    tried[0] = kesMutexTryLock_(recursive, __FILE__, __LINE__);
    tried[1] = kesMutexTryLock_(plain, __FILE__, __LINE__);
  }).join();
  EXPECT_EQ(tried[0], 1);
  EXPECT_EQ(tried[1], 1);
  // Two locks need two unlocks, and a third is an error. The plain lock was taken only once, as
  // its second lock failed, so one unlock frees it.
  EXPECT_EQ(kesMutexUnlock_(recursive, __FILE__, __LINE__), 0);
  EXPECT_EQ(kesMutexUnlock_(recursive, __FILE__, __LINE__), 0);
  EXPECT_NE(kesMutexUnlock_(recursive, __FILE__, __LINE__), 0) << "not held";
  EXPECT_EQ(kesMutexUnlock_(plain, __FILE__, __LINE__), 0);
  EXPECT_EQ(kesMutexDestroy(recursive), 0);
  EXPECT_EQ(kesMutexDestroy(plain), 0);
  KesMutex* bad = nullptr;
  EXPECT_LT(kesMutexCreate(&bad, 3, 0), 0);
}

TEST(KessvcRWLock, ReadersShareWritersExclude) {
  KesRWLock* lock = nullptr;
  ASSERT_EQ(kesRWLockCreate(&lock, 0), 0);
  ASSERT_EQ(kesRWLockReadLock(lock), 0);
  int32_t read = -1, write = -1;
  std::thread([&] {
    read = kesRWLockTryReadLock(lock);
    // The read lock must be given back here. Otherwise the write try would fail because of this
    // thread's own lock, and the write lock taken later by the main thread would wait forever.
    if (read == 0) kesRWLockUnlock(lock);
    write = kesRWLockTryWriteLock(lock);
  }).join();
  EXPECT_EQ(read, 0);
  EXPECT_GT(write, 0);
  EXPECT_EQ(kesRWLockUnlock(lock), 0);
  EXPECT_EQ(kesRWLockWriteLock(lock), 0);
  // The writer's own thread is kept out too: a try while the write lock is held is busy.
  EXPECT_GT(kesRWLockTryReadLock(lock), 0);
  EXPECT_EQ(kesRWLockUnlock(lock), 0);
  EXPECT_EQ(kesRWLockDestroy(lock), 0);
}

TEST(KessvcSemaphore, HasNoMaximumAndTimesOut) {
  KesSemaphore* semaphore = nullptr;
  ASSERT_EQ(kesSemaphoreCreate(&semaphore, 1, 0), 0);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(kesSemaphorePost(semaphore), 0);
  // The initial count of 1 and the 2000 posts allow exactly 2001 waits that need no waiting. The
  // next wait then has nothing to take and times out.
  for (int i = 0; i < 2001; ++i) ASSERT_EQ(kesSemaphoreTimedWait(semaphore, 0), 0) << i;
  EXPECT_NE(kesSemaphoreTimedWait(semaphore, 10), 0);
  // The count is 0 again, so the wait can only end through this post. It does not matter which
  // thread gets there first, since a post is kept until a wait takes it.
  std::thread poster([&] { kesSemaphorePost(semaphore); });
  EXPECT_EQ(kesSemaphoreWait(semaphore), 0);
  poster.join();
  EXPECT_EQ(kesSemaphoreDestroy(semaphore), 0);
}

TEST(KessvcEvent, ManualAndAutomaticReset) {
  KesEvent* manual = nullptr;
  KesEvent* automatic = nullptr;
  // The first number chooses manual reset and the second the starting state: manual starts reset,
  // automatic starts signalled.
  ASSERT_EQ(kesEventCreate(&manual, 1, 0, 0), 0);
  ASSERT_EQ(kesEventCreate(&automatic, 0, 1, 0), 0);
  EXPECT_EQ(kesEventTimedWait(manual, 5), kesTimedOut);
  EXPECT_EQ(kesEventSignal(manual), 0);
  EXPECT_EQ(kesEventWait(manual), 0);
  EXPECT_EQ(kesEventTimedWait(manual, 0), 0) << "stays signalled";
  EXPECT_EQ(kesEventReset(manual), 0);
  EXPECT_EQ(kesEventTimedWait(manual, 0), kesTimedOut);
  EXPECT_EQ(kesEventTimedWait(automatic, 0), 0) << "made signalled";
  EXPECT_EQ(kesEventTimedWait(automatic, 0), kesTimedOut) << "a wait used it up";
  EXPECT_EQ(kesEventPulse(manual), 0);
  EXPECT_EQ(kesEventTimedWait(manual, 0), kesTimedOut) << "a pulse leaves it reset";
  EXPECT_EQ(kesEventDestroy(manual), 0);
  EXPECT_EQ(kesEventDestroy(automatic), 0);
}

TEST(KessvcEvent, PulseReleasesAWaiter) {
  KesEvent* event = nullptr;
  ASSERT_EQ(kesEventCreate(&event, 1, 0, 0), 0);
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    kesEventWait(event);
    woke = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A pulse reaches only threads already waiting, and nothing tells when the waiter has got that
  // far. A single pulse could come too early and be lost, so it is repeated until the waiter
  // reports back.
  while (!woke && std::chrono::steady_clock::now() < deadline) {
    kesEventPulse(event);
    std::this_thread::yield();
  }
  waiter.join();
  EXPECT_TRUE(woke);
  kesEventDestroy(event);
}

// Reports the kernel's id of the thread it runs on, to be compared with kesThreadId. The 42 has to
// come back through the join.
int32_t entry(void* argument) {
  auto* value = static_cast<std::atomic<uint32_t>*>(argument);
  value->store(static_cast<uint32_t>(gettid()));
  return 42;
}

int32_t detachedEntry(void* argument) {
  kesEventSignal(static_cast<KesEvent*>(argument));
  return 0;
}

TEST(KessvcThread, JoinableAndDetached) {
  std::atomic<uint32_t> seen{0};
  KesThread* thread = nullptr;
  ASSERT_EQ(kesThreadCreate(entry, &seen, &thread, 0), 0);
  // Joining ends the thread but not its handle, which is destroyed separately afterwards.
  const uint32_t id = kesThreadId(thread);
  int32_t result = 0;
  ASSERT_EQ(kesThreadJoin(thread, &result), 0);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(seen.load(), id);
  EXPECT_NE(id, static_cast<uint32_t>(gettid()));
  EXPECT_EQ(kesThreadDestroy(thread), 0);

  KesEvent* done = nullptr;
  ASSERT_EQ(kesEventCreate(&done, 1, 0, 0), 0);
  KesThread* detached = nullptr;
  // The 8 makes the thread detached. It cannot be joined, so the event is the only sign that it
  // ran.
  ASSERT_EQ(kesThreadCreate(detachedEntry, done, &detached, 8, 0), 0);
  EXPECT_LT(kesThreadJoin(detached, &result), 0) << "a detached thread is not joined";
  EXPECT_EQ(kesEventTimedWait(done, 30000), 0);
  EXPECT_EQ(kesThreadDestroy(detached), 0);
  kesEventDestroy(done);
}

TEST(KessvcThread, PriorityLoweredOrNotAllowed) {
  KesEvent* go = nullptr;
  ASSERT_EQ(kesEventCreate(&go, 1, 0, 0), 0);
  KesThread* thread = nullptr;
  // The thread waits on the event so that it is still running while its priority is changed. It
  // has to be signalled before the join, which would otherwise not return.
  ASSERT_EQ(kesThreadCreate([](void* e) { return kesEventWait(static_cast<KesEvent*>(e)); }, go, &thread, 0), 0);
  EXPECT_EQ(kesThreadAdjustPriority(thread, -1), 0);
  const int32_t raised = kesThreadAdjustPriority(thread, 2);
  // Raising a priority usually needs a privilege on Linux, so the result depends on who runs the
  // test: 0 when allowed, -3 when not. A step of 9 is refused either way.
  EXPECT_TRUE(raised == 0 || raised == -3) << raised;
  EXPECT_LT(kesThreadAdjustPriority(thread, 9), 0);
  kesEventSignal(go);
  kesThreadJoin(thread, nullptr);
  kesThreadDestroy(thread);
  kesEventDestroy(go);
}

TEST(KessvcCipher, RoundTripsAndChains) {
  uint8_t context[cipherContextSize];
  ASSERT_EQ(deInitialize(0x1234, context), 0);
  uint8_t copy[cipherContextSize];
  std::memcpy(copy, context, sizeof copy);
  uint8_t text[17];
  // The text has 17 characters, so the terminating null is left out. An odd length also shows that
  // the cipher, which works in place, does not need whole blocks of 8 or 16 bytes.
  std::memcpy(text, "12/26/26 17:05:31", 17);
  uint8_t enciphered[17];
  std::memcpy(enciphered, text, 17);
  ASSERT_EQ(deTranslate(copy, cipherEncipher, enciphered, 17), 0);
  EXPECT_NE(std::memcmp(enciphered, text, 17), 0);
  uint8_t back[17];
  std::memcpy(back, enciphered, 17);
  // Deciphering must begin from the state enciphering began from, so the working copy is set back
  // from the original context, which no successful call has touched.
  std::memcpy(copy, context, sizeof copy);
  ASSERT_EQ(deTranslate(copy, cipherDecipher, back, 17), 0);
  EXPECT_EQ(std::memcmp(back, text, 17), 0);

  uint8_t other[cipherContextSize];
  deInitialize(0x1235, other);
  uint8_t otherText[17];
  std::memcpy(otherText, text, 17);
  deTranslate(other, cipherEncipher, otherText, 17);
  EXPECT_NE(std::memcmp(otherText, enciphered, 17), 0) << "another initial value, another text";

  std::memcpy(back, enciphered, 17);
  // One bit of byte 3 is flipped in the enciphered text. Byte 3 comes out wrong, and so does byte
  // 4, because each byte's result depends on the one before it.
  back[3] ^= 1;
  std::memcpy(copy, context, sizeof copy);
  deTranslate(copy, cipherDecipher, back, 17);
  EXPECT_NE(back[3], text[3]);
  EXPECT_NE(std::memcmp(back + 4, text + 4, 1), 0) << "a changed byte spoils the next one";
  EXPECT_EQ(deTranslate(context, 3, back, 17), -1);
}

}  // namespace
