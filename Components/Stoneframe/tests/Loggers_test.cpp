// The central log's records, the file, event, mail and trace loggers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "EFCentralLog.h"
#include "EFCentralLogMsg.h"
#include "EFEventLog.h"
#include "EFFileLog.h"
#include "EFMailLog.h"
#include "EFTraceLog.h"
#include "TempFolder.h"
#include "platform/eventlog.h"

namespace {

// Taking the bytes as unsigned char keeps values from 80 upwards at two digits, where a signed
// char could be widened to ffffff80. The buffer holds two digits, a blank and the closing zero.
std::string hexBytes(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02x ", c);
    out += buffer;
  }
  return out;
}

// Turns hex numbers separated by blanks back into bytes. The blank that opens each piece of the
// golden text keeps neighbouring bytes apart once the compiler has joined the literals.
std::string fromHex(const std::string& hex) {
  std::string out;
  std::istringstream words(hex);
  std::string word;
  while (words >> word) out += static_cast<char>(std::stoul(word, nullptr, 16));
  return out;
}

// One record as the file holds it, written out by hand field by field.
const char kGoldenRecord[] =
    "3a"                              // tag
    " 01 00 00 00 4d"                 // machine "M"
    " 04 03 02 01"                    // processId 0x01020304
    " 02 00 00 00 53 31"              // swid "S1"
    " 03 00 00 00 61 0a 62"           // text "a\nb": the line feed stays one byte
    " 07 00 00 00"                    // threadId 7
    " 04 00 00 00"                    // severity 4
    " 03 00 00 00 54 57 52"           // product "TWR"
    " 03 00 00 00 41 70 70"           // application "App"
    " 01 00 00 00 43"                 // component "C"
    " 01 00 00 00 54";                // timestamp "T"

// Holds the same values as the golden bytes, so the two must be changed together. The process id
// has four different bytes, which makes the byte order visible: 0x01020304 is stored as 04 03 02
// 01.
EFCentralLogMsg goldenMsg() {
  EFCentralLogMsg msg;
  msg.machine = "M";
  msg.processId = 0x01020304;
  msg.swid = "S1";
  msg.text = "a\nb";
  msg.threadId = 7;
  msg.severity = 4;
  msg.product = "TWR";
  msg.application = "App";
  msg.component = "C";
  msg.timestamp = "T";
  return msg;
}

// Reads records until one fails. The end shows only when a read is attempted, so the test follows
// the read and a failed message is not kept. A wrong tag is not an end: its exception passes on to
// the caller.
std::vector<EFCentralLogMsg> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<EFCentralLogMsg> records;
  while (true) {
    // A fresh message for each round keeps fields of the previous record from leaking into the
    // next.
    EFCentralLogMsg msg;
    in >> msg;
    if (!in) break;
    records.push_back(msg);
  }
  return records;
}

TEST(EFCentralLogMsg, RecordBytesAreTheGolden) {
  // Both sides are compared as hex, so a mismatch prints readable bytes.
  EXPECT_EQ(hexBytes(goldenMsg().toBytes()), hexBytes(fromHex(kGoldenRecord)));
  std::istringstream in(fromHex(kGoldenRecord));
  EFCentralLogMsg msg;
  in >> msg;
  EXPECT_EQ(msg.toBytes(), goldenMsg().toBytes());
  EFCentralLogMsg after;
  in >> after;
  EXPECT_FALSE(in) << "the end of the file";
  // A read at the end of the data leaves the message with its defaults, "undefined" and severity
  // 4.
  EXPECT_EQ(after.machine, "undefined");
  EXPECT_EQ(after.severity, 4);
}

TEST(EFCentralLogMsg, ReaderRejectsOtherTagsAndStopsAtTheEnd) {
  std::istringstream reference("\x40\x01\x00\x00\x00", std::ios::binary);
  EFCentralLogMsg msg;
  // A wrong first byte throws, whereas running out of data merely puts the stream in its failed
  // state.
  EXPECT_THROW(reference >> msg, std::runtime_error);
  std::istringstream other("X");
  EXPECT_THROW(other >> msg, std::runtime_error);
  std::string cut = fromHex(kGoldenRecord);
  // The timestamp takes five bytes, four of length and one of text. Dropping three leaves half of
  // its length, while the component before it is still complete.
  cut.resize(cut.size() - 3);  // inside the timestamp
  std::istringstream truncated(cut);
  EFCentralLogMsg partial;
  truncated >> partial;
  EXPECT_FALSE(truncated);
  EXPECT_EQ(partial.component, "C");
  EXPECT_EQ(partial.timestamp, "undefined") << "a field cut off keeps its value";
  // The length reads as 0x7fffffff, over two billion, with a single byte behind it. The read must
  // fail and leave the field at its default.
  std::string huge = fromHex("3a ff ff ff 7f 41");
  std::istringstream damaged(huge);
  EFCentralLogMsg big;
  damaged >> big;
  EXPECT_FALSE(damaged);
  EXPECT_EQ(big.machine, "undefined");
}

class CentralLogTest : public ::testing::Test {
 protected:
  // The fixture owns the logs and the caller only borrows the pointer. Members are destroyed in
  // reverse order, so the logs go before the folder they write to.
  EFCentralLog* make() {
    auto* log = new EFCentralLog;
    log->setDirectory(folder.path());
    log->setProduct("Tablon Web Reports");
    log->setApplication("App");
    logs.emplace_back(log);
    return log;
  }
  std::string path() const { return folder.file("TWRMessage.log"); }
  TempFolder folder;
  std::vector<std::unique_ptr<EFCentralLog>> logs;
};

TEST_F(CentralLogTest, FieldsOfAWrittenRecord) {
  EFCentralLog* log = make();
  EXPECT_EQ(EFCentralLog::getFullFileName(), path());
  // This overload joins its two texts with a tab, as the first record below shows.
  EXPECT_TRUE(log->write("text", "extra", "Comp", 2, "SW", "detail", "2026/01/02 03:04:05.006"));
  // A null text is stored as an empty string, while a null component, swid or timestamp is stored
  // as "undefined".
  EXPECT_TRUE(log->write(nullptr, nullptr, 0, nullptr, nullptr, nullptr));
  const auto records = readAll(path());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "text\textra");
  EXPECT_EQ(records[0].component, "Comp");
  EXPECT_EQ(records[0].severity, 2);
  EXPECT_EQ(records[0].swid, "SW");
  EXPECT_EQ(records[0].timestamp, "2026/01/02 03:04:05.006");
  EXPECT_EQ(records[0].product, "Tablon Web Reports");
  EXPECT_EQ(records[0].application, "App");
  EXPECT_EQ(records[0].processId, getpid());
  EXPECT_EQ(records[0].threadId, gettid());
  EXPECT_EQ(records[1].text, "");
  EXPECT_EQ(records[1].swid, "undefined");
  EXPECT_EQ(records[1].component, "undefined");
  EXPECT_EQ(records[1].timestamp, "undefined");
  EXPECT_EQ(records[1].severity, 0);
  std::string bytes;
  for (const auto& r : records) bytes += r.toBytes();
  EXPECT_EQ(readFile(path()), bytes) << "nothing but the records";
}

TEST_F(CentralLogTest, SeverityMask) {
  EFCentralLog* log = make();
  // The mask is tested bit by bit: 2 & 4 is 0, so the warning is dropped, though write still
  // returns true. Severity 0 has no bit to test and is written whatever the mask.
  log->setSeverityMask(4);
  EXPECT_TRUE(log->write("warning", "c", 2, nullptr, nullptr, nullptr));
  EXPECT_TRUE(log->write("zero", "c", 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(log->write("error", "c", 4, nullptr, nullptr, nullptr));
  const auto records = readAll(path());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "zero");
  EXPECT_EQ(records[1].text, "error");
}

TEST_F(CentralLogTest, TheFolderSetLastIsTheFileOfEveryLog) {
  TempFolder other;
  EFCentralLog* first = make();
  EFCentralLog* second = make();
  // The folder is shared by all central logs, so this call also redirects first, and both records
  // land in the other folder.
  second->setDirectory(other.path());
  EXPECT_TRUE(first->write("one", "c", 4, nullptr, nullptr, nullptr));
  EXPECT_TRUE(second->write("two", "c", 4, nullptr, nullptr, nullptr));
  EXPECT_EQ(readAll(other.file("TWRMessage.log")).size(), 2u);
  EXPECT_EQ(readAll(path()).size(), 0u);
}

TEST_F(CentralLogTest, MissingFolderFailsAndCreateDirMakesIt) {
  EFCentralLog* log = make();
  log->setDirectory(folder.file("sub"));
  // A missing folder makes write fail unless creation has been switched on, as it is two lines
  // below.
  EXPECT_FALSE(log->write("x", "c", 4, nullptr, nullptr, nullptr));
  log->setCreateDir(true);
  EXPECT_TRUE(log->write("x", "c", 4, nullptr, nullptr, nullptr));
  EXPECT_EQ(readAll(folder.file("sub/TWRMessage.log")).size(), 1u);
  // None of the three levels exists yet, so the whole chain has to be made.
  log->setDirectory(folder.file("a/b/c"));
  EXPECT_TRUE(log->createLogDirectory());
  struct stat info {};
  EXPECT_EQ(stat(folder.file("a/b/c").c_str(), &info), 0);
  EXPECT_EQ(EFCentralLog::getLockName(), "KesEFCentralLog");
  EXPECT_EQ(EFCentralLog::getMessagePrefix(), "========== START ==========");
}

// A full disk: the record that does not fit is a failure and leaves no piece of itself behind.
TEST_F(CentralLogTest, FullDiskIsAFailureAndLeavesWholeRecords) {
  EFCentralLog* log = make();
  ASSERT_TRUE(log->write("first", "c", 4, nullptr, nullptr, nullptr));
  // The size before the failing write is the length the file must have again afterwards.
  const off_t size = static_cast<off_t>(readFile(path()).size());
  // Writing past the limit sends SIGXFSZ, which would end the process by default. When the signal
  // is ignored, the write itself fails instead.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  // Leaves 40 bytes of room for a record with 200 bytes of text, so a piece of it could reach the
  // file if nothing took it back. Only the soft limit is lowered, so it can be raised again.
  const struct rlimit small = {static_cast<rlim_t>(size + 40), limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = log->write(std::string(200, 'x').c_str(), "c", 4, nullptr, nullptr, nullptr);
  // The old limit comes back before any expectation runs, so later writes are not held to it.
  setrlimit(RLIMIT_FSIZE, &limit);
  EXPECT_FALSE(written);
  const auto records = readAll(path());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(readFile(path()).size(), static_cast<size_t>(size));
  // A leftover piece would sit before this record and spoil the reading, so two readable records
  // confirm that the file was restored.
  EXPECT_TRUE(log->write("after", "c", 4, nullptr, nullptr, nullptr));
  EXPECT_EQ(readAll(path()).size(), 2u);
}

// Two processes append to one central log: every record arrives whole, none is lost.
TEST_F(CentralLogTest, TwoProcessesAppendWholeRecords) {
  constexpr int kRecords = 300;
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Each child makes its own log after the fork, so the two share just the file on disk and
      // whatever lock guards it.
      EFCentralLog log;
      log.setDirectory(folder.path());
      bool ok = true;
      for (int i = 0; i < kRecords; ++i) {
        // The tail grows from 0 to 49 letters and starts over, so records differ in length. For p
        // = 1 and i = 52 the text is "P1 52 yy".
        const std::string text = "P" + std::to_string(p) + " " + std::to_string(i) + " " + std::string(i % 50, 'y');
        // The write stands before && ok, so it still runs after an earlier failure.
        ok = log.write(text.c_str(), "c", 4, nullptr, nullptr, nullptr) && ok;
      }
      // _exit skips the fixture's destructors and gtest's shutdown, which belong to the parent.
      // The exit status is the child's only answer.
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::map<std::string, int> next;
  const auto records = readAll(path());
  ASSERT_EQ(records.size(), 2u * kRecords);
  for (const auto& r : records) {
    std::istringstream words(r.text);
    std::string who;
    int seq = -1;
    words >> who >> seq;
    // A process not seen before starts at 0 in the map, and each record moves its expected number
    // up by one. Records of the two processes may interleave, but each process's own must stay in
    // order.
    EXPECT_EQ(seq, next[who]++) << "in order, none missing";
  }
  EXPECT_EQ(next["P0"], kRecords);
  EXPECT_EQ(next["P1"], kRecords);
}

class FileLogTest : public ::testing::Test {
 protected:
  // The constructor takes sizes in kilobytes, while setMaxSize, setMinSize and the getters work in
  // bytes.
  EFFileLog make(long maxKb = 1, long minKb = 0) { return EFFileLog(folder.path().c_str(), "f.log", maxKb, minKb, false); }
  std::string path() const { return folder.file("f.log"); }
  TempFolder folder;
};

TEST_F(FileLogTest, LineFormatAndSeverityWords) {
  EFFileLog log(folder.path().c_str(), "f.log", 512, 256, false);
  EXPECT_EQ(log.getMaxSize(), 512 * 1024);
  EXPECT_EQ(log.getMinSize(), 256 * 1024);
  log.setApplication("App");
  // The mask is 6, so severity 8 is dropped while write still returns true. Severity 0 passes
  // without having a bit in the mask.
  log.setSeverityMask(4 | 2);
  EXPECT_TRUE(log.write("zero\n", "Comp", 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(log.write("warn\n", "Comp", 2, nullptr, nullptr, nullptr));
  // Here the two texts are joined with nothing between them, unlike the tab in the central log.
  EXPECT_TRUE(log.write("err", "\n", "ErrorHandler", 4, nullptr, nullptr, nullptr));
  EXPECT_TRUE(log.write("fatal\n", "Comp", 8, nullptr, nullptr, nullptr)) << "not taken, still true";
  // The component runs straight into the severity word or the text. Severity 0 adds no word, hence
  // "Compzero".
  EXPECT_EQ(readFile(path()), "TWR:App:Compzero\nTWR:App:CompWarning: warn\nTWR:App:ErrorHandlerError: err\n");
}

TEST_F(FileLogTest, CutsBackToTheMinimumBeforeALineThatWouldPassTheMaximum) {
  std::string old;
  // The repeating alphabet makes a cut at a wrong offset show up as different content.
  for (int i = 0; i < 1000; ++i) old += static_cast<char>('a' + i % 26);
  writeFile(path(), old);
  EFFileLog log = make();
  log.setMaxSize(1024);
  log.setMinSize(512);
  const std::string text(100, 'T');
  EXPECT_TRUE(log.write(text.c_str(), "c", 0, nullptr, nullptr, nullptr));
  // The line is 6 bytes of prefix plus 100 of text, and 1000 + 106 passes 1024. The file is
  // therefore cut to its last 512 bytes before the line is added, which makes 618.
  EXPECT_EQ(readFile(path()), old.substr(1000 - 512) + "TWR::c" + text);
  EXPECT_FALSE(log.write(std::string(600, 'L').c_str(), "c", 0, nullptr, nullptr, nullptr)) << "600 + 512 > 1024";
  // A line that would not fit even after a cut is refused before anything is cut, so the earlier
  // content is still complete.
  EXPECT_EQ(readFile(path()), old.substr(1000 - 512) + "TWR::c" + text);
}

TEST_F(FileLogTest, ZeroSizesAndEmptyFolderWriteNothing) {
  EFFileLog zero = make(0, 0);
  // With both sizes at zero an empty text counts as success and any other text as a failure.
  EXPECT_TRUE(zero.write("", "c", 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(zero.write("x", "c", 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(readFile(path()).find('x'), std::string::npos);
  // An empty folder name makes both writing and creating the folder fail.
  EFFileLog nowhere("", "f.log", 1, 0, false);
  EXPECT_FALSE(nowhere.write("x", "c", 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(nowhere.createLogDirectory());
}

TEST_F(FileLogTest, FullDiskIsAFailure) {
  // The cap of 64 KB is far away, so the system's limit is the only thing that can stop the write.
  EFFileLog log = make(64, 0);
  ASSERT_TRUE(log.write("first\n", "c", 0, nullptr, nullptr, nullptr));
  const size_t size = readFile(path()).size();
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  // The first line is 12 bytes long, so the limit is 22. The next line needs 107 bytes, of which
  // ten could get in if a partial write were left standing.
  const struct rlimit small = {static_cast<rlim_t>(size + 10), limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = log.write((std::string(100, 'x') + "\n").c_str(), "c", 0, nullptr, nullptr, nullptr);
  setrlimit(RLIMIT_FSIZE, &limit);
  EXPECT_FALSE(written);
  EXPECT_EQ(readFile(path()), "TWR::cfirst\n") << "no piece of the line";
}

// Unlike the central log, where the folder set last counts for all, two file loggers in one
// process must not redirect each other.
TEST_F(FileLogTest, EachLoggerKeepsItsOwnFile) {
  EFFileLog a(folder.path().c_str(), "a.log", 64, 0, false);
  EFFileLog b(folder.path().c_str(), "b.log", 64, 0, false);
  EXPECT_TRUE(a.write("A", "c", 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(b.write("B", "c", 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(readFile(folder.file("a.log")), "TWR::cA");
  EXPECT_EQ(readFile(folder.file("b.log")), "TWR::cB");
}

// Two processes log to one capped file: lines arrive whole, and after the cuts each process's
// lines that are left run on without a gap to its last one.
TEST_F(FileLogTest, TwoProcessesShareACappedFileWithoutLosingLines) {
  constexpr int kLines = 400;
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      EFFileLog log(folder.path().c_str(), "f.log", 0, 0, false);
      // These byte values replace the zeros from the constructor before the first write. Each
      // process writes 5490 bytes, 10980 together, so the cap of 8192 forces at least one cut.
      log.setMaxSize(8192);
      log.setMinSize(2048);
      bool ok = true;
      for (int i = 0; i < kLines; ++i) {
        // The leading blank separates the prefix from the process name, so the parent can split a
        // line such as "TWR::c P0 12" into three words.
        const std::string text = " P" + std::to_string(p) + " " + std::to_string(i) + "\n";
        ok = log.write(text.c_str(), "c", 0, nullptr, nullptr, nullptr) && ok;
      }
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string content = readFile(path());
  EXPECT_LE(content.size(), 8192u);
  // Cuts are made at a byte count and not at a line end, so reading starts after the first line
  // feed.
  std::istringstream lines(content.substr(content.find('\n') + 1));  // the first may be cut
  std::map<std::string, int> last;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string prefix, who;
    int seq = -1;
    words >> prefix >> who >> seq;
    ASSERT_EQ(prefix, "TWR::c") << line;
    // The first line found for a process sets its starting number, since a cut may have removed
    // earlier ones. From there each number must be one higher than the last.
    if (last.count(who) != 0) {
      EXPECT_EQ(seq, last[who] + 1) << who << " lost a line";
    }
    last[who] = seq;
  }
  // Cuts drop lines from the front only, so a process whose lines are still there ends with its last.
  ASSERT_FALSE(last.empty());
  for (const auto& [who, seq] : last) EXPECT_EQ(seq, kLines - 1) << who;
}

// Collects the events through a sink that is set for the whole class of event logs, not for one
// logger, so every test has to hand it back.
class EventLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EventLog::setCaptureSink([this](const platform::EventRecord& r) { records.push_back(r); });
  }
  void TearDown() override {
    // The sink refers to this fixture and must be gone before the fixture is destroyed. TearDown
    // also runs after a failed assertion, so neither setting reaches the next test.
    platform::EventLog::setCaptureSink({});
    platform::EventLog::setFailRegistrations(false);
  }
  std::vector<platform::EventRecord> records;
};

TEST_F(EventLogTest, OneLineEventsUnderProductAndApplication) {
  EFEventLog log(true);
  log.setApplication("App");
  log.setSeverityMask(15);
  // The event logger returns false even when the event was recorded, so success is judged by the
  // collected records.
  EXPECT_FALSE(log.write("two\nlines\n", "c", 4, nullptr, nullptr, nullptr));
  EXPECT_FALSE(log.write("warn", "c", 2, nullptr, nullptr, nullptr));
  EXPECT_FALSE(log.write("info", "c", 1, nullptr, nullptr, nullptr));
  EXPECT_FALSE(log.write("zero", "c", 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(log.write("keeps\nlines", "extra", "c", 8, nullptr, nullptr, nullptr));
  // Five writes give four events: severity 0 produces none, although the mask of 15 admits every
  // severity bit.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].source, "TWR:App");
  EXPECT_EQ(records[0].eventId, 0u);
  // The overload with one text turns line feeds into blanks. The overload with an extra text,
  // checked in the last record, keeps them and leaves the extra text out.
  EXPECT_EQ(records[0].strings, std::vector<std::string>{"two lines "});
  EXPECT_EQ(records[0].text, "two lines \r\n") << "the message of sfmsg";
  EXPECT_EQ(records[0].type, platform::EventType::error);
  EXPECT_EQ(records[1].type, platform::EventType::warning);
  EXPECT_EQ(records[2].type, platform::EventType::information);
  EXPECT_EQ(records[3].strings, std::vector<std::string>{"keeps\nlines"});
  EXPECT_EQ(records[3].type, platform::EventType::error);
  EXPECT_EQ(platform::EventLog::registeredSourceCount(), 0) << "deregistered after each call";
  // The count stays at four for two separate reasons: the mask drops the first write, and the
  // second passes the mask but finds no source to register.
  log.setSeverityMask(2);
  log.write("masked", "c", 4, nullptr, nullptr, nullptr);
  platform::EventLog::setFailRegistrations(true);
  log.write("no source", "c", 2, nullptr, nullptr, nullptr);
  EXPECT_EQ(records.size(), 4u);
}

TEST(EFMailLog, WritesNothing) {
  EFMailLog log(false);
  EXPECT_TRUE(log.isOwned());
  log.setMailToList("a@b");
  // Both overloads report success although nothing is sent, so a caller sees no failure from this
  // logger.
  EXPECT_TRUE(log.write("x", "c", 4, nullptr, nullptr, nullptr));
  EXPECT_TRUE(log.write("x", "y", "c", 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(log.getMailToList(), "a@b");
}

TEST(EFTraceLog, DebuggerOutputAndStandardOutput) {
  EFTraceLog debug(false, false);
  debug.setApplication("App");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(debug.write("text", "Comp", 4, nullptr, nullptr, nullptr));
  EXPECT_TRUE(debug.write("zero", "Comp", 0, nullptr, nullptr, nullptr));
  // Only one of the two writes shows up, because severity 0 is left out of the debugger output.
  // That output ends without a line feed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "TWR:App:Comp - Error:text");
  EFTraceLog out(true, false);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(out.write("a", "b", "Comp", 2, nullptr, nullptr, nullptr));
  EXPECT_TRUE(out.write("plain", "Comp", 1, nullptr, nullptr, nullptr));
  // Standard output ends each entry with a line feed. Severity 1 gets neither the dash nor a
  // severity word, so its text follows the component directly.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TWR::Comp - Warning:ab\nTWR::Compplain\n");
}

}  // namespace
