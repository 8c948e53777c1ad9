// Two processes on one X display: what one places, the other reads, under the same format ids;
// while one holds the clipboard open, the other cannot open it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/clipboard.h"
#include "platform/qtapplication.h"
#include "platform/xvfb.h"

namespace {

namespace cb = platform::clipboard;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The parent run makes this folder and both children inherit it, which gives the three processes
// one format table and one lock.
const std::string kRuntime = platform::test::useScratchRuntimeFolder();
// Eleven bytes with zeros among them: a transfer that stops at a NUL or keeps only whole 16-bit
// units would change them.
const cb::Bytes kDocument = {'<', 0, 'C', 0, 0x3C, 0xD8, 0x00, 0xDF, 0, 0, 0xFF};
const std::string kLongPath = "/srv/" + std::string(280, 'x') + ".htm";

// Only for the two child tests, as the parent sets the variable for them alone. Without it getenv
// gives null, from which no path can be made.
fs::path flag(const std::string& name) { return fs::path(std::getenv("FG_CLIPBOARD_EXCHANGE")) / name; }
bool waitForFlag(const std::string& name) {
  return platform::test::waitUntil([&] { return fs::exists(flag(name)); }, 30s);
}
// The file exists before its text is written, so a waiting process may rely on the flag but not
// yet on the content. The parent reads the id only after the writer has ended.
void raiseFlag(const std::string& name, const std::string& text = "") { std::ofstream(flag(name)) << text; }

std::string hex(const cb::Bytes& bytes) {
  std::ostringstream out;
  // int{byte} makes the stream print a number instead of a character. There is no padding: 0 gives
  // "0 " and 0xC3 gives "c3 ".
  for (const uint8_t byte : bytes) out << std::hex << int{byte} << ' ';
  return out.str();
}

// Places the data, then holds the clipboard open until the reader found it held, and serves the
// data until the reader is done.
TEST(ClipboardWriter, DISABLED_PlacesAndHolds) {
  // On another platform plugin, such as offscreen, the clipboard would not leave this process.
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  // This takes an earlier place in the table, so a reader that numbered formats by itself would
  // arrive at a different id.
  cb::registerFormat("Fieldgate Earlier Format");
  const cb::FormatId id = cb::registerFormat("CF_FGW");
  {
    auto session = cb::Session::open();
    ASSERT_NE(session, nullptr);
    session->clear();
    ASSERT_TRUE(session->setData(id, kDocument));
    ASSERT_TRUE(session->setData(cb::kText, {'p', 0xC3, 0xA4, 'g', 'e', 0}));
    ASSERT_TRUE(session->setFileList({kLongPath, "/srv/two.htm"}));
  }
  // The first session has ended and handed its data over; this one only holds the lock. It must be
  // open before "placed" is raised, or the reader could get in.
  auto holding = cb::Session::open();
  ASSERT_NE(holding, nullptr);
  raiseFlag("placed", std::to_string(id));
  ASSERT_TRUE(waitForFlag("release"));
  holding.reset();
  raiseFlag("released");
  // On X11 the data stays with the process that owns the selection, so the writer has to live
  // until the reader has finished.
  ASSERT_TRUE(waitForFlag("done"));
}

TEST(ClipboardReader, DISABLED_ReadsWhatTheOtherPlaced) {
  std::ofstream out(flag("read"));
  const cb::FormatId id = cb::registerFormat("cf_fgw");
  out << "id=" << id << "\n";
  // A session opened here by mistake would end with the statement and be reported as 1.
  out << "openWhileHeld=" << (cb::Session::open() != nullptr) << "\n";
  out << "available=" << cb::available(id) << "\n";
  raiseFlag("release");
  ASSERT_TRUE(waitForFlag("released"));
  std::unique_ptr<cb::Session> session;
  ASSERT_TRUE(platform::test::waitUntil([&] { return (session = cb::Session::open()) != nullptr; }, 30s));
  // A missing format becomes an empty value, which the parent's comparison then reports.
  out << "document=" << hex(session->data(id).value_or(cb::Bytes{})) << "\n";
  out << "text=" << hex(session->data(cb::kText).value_or(cb::Bytes{})) << "\n";
  for (const std::string& path : session->fileList()) out << "file=" << path << "\n";
}

std::map<std::string, std::string> readResults(const fs::path& file) {
  std::map<std::string, std::string> results;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    std::string& value = results[line.substr(0, equals)];
    // Repeated keys are joined: file=a and file=b give "a|b". In a line without an equals sign
    // npos + 1 wraps to 0, so the whole line is both key and value.
    value += (value.empty() ? "" : "|") + line.substr(equals + 1);
  }
  return results;
}

TEST(ClipboardProcesses, WhatOneProcessPlacesAnotherReadsUnderTheSameId) {
  if (!platform::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  platform::test::Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const fs::path exchange = fs::path(kRuntime) / "exchange";
  fs::create_directories(exchange);
  const std::vector<std::string> environment = {"DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb",
                                                "FG_CLIPBOARD_EXCHANGE=" + exchange.string()};
  const pid_t writer = platform::test::startChild("ClipboardWriter.DISABLED_PlacesAndHolds", environment);
  ASSERT_GT(writer, 0);
  // The parent looks at the path directly, since flag() depends on a variable that only the
  // children have.
  const bool placed = platform::test::waitUntil([&] { return fs::exists(exchange / "placed"); }, 30s);
  int readerStatus = -1;
  if (placed) {
    // The reader names the display with its screen: still the same clipboard, and the same lock.
    std::vector<std::string> readerEnvironment = environment;
    // DISPLAY has to stay the first entry of the environment. The suffix turns ":7" into ":7.0".
    readerEnvironment[0] += ".0";
    readerStatus = platform::test::waitChild(
        platform::test::startChild("ClipboardReader.DISABLED_ReadsWhatTheOtherPlaced", readerEnvironment), 60s);
  }
  // Raised even when the reader failed or never ran, so that the writer is not left waiting for
  // it. The checks follow once both children have been waited for, because a failed ASSERT leaves
  // the test at once.
  std::ofstream(exchange / "done").flush();
  const int writerStatus = platform::test::waitChild(writer, 30s);
  ASSERT_TRUE(placed) << "the writer did not place its data";
  EXPECT_EQ(readerStatus, 0);
  EXPECT_EQ(writerStatus, 0);

  std::ifstream placedId(exchange / "placed");
  std::string writerId;
  placedId >> writerId;
  auto results = readResults(exchange / "read");
  EXPECT_EQ(results["id"], writerId) << "both processes know CF_FGW by one id";
  EXPECT_EQ(results["openWhileHeld"], "0");
  EXPECT_EQ(results["available"], "1");
  EXPECT_EQ(results["document"], hex(kDocument));
  // The ä takes the two bytes c3 a4, and the closing NUL shows as a single 0.
  EXPECT_EQ(results["text"], "70 c3 a4 67 65 0 ");
  EXPECT_EQ(results["file"], kLongPath + "|/srv/two.htm");
}

}  // namespace
