#pragma once
// Fixtures and helpers shared by the tests of the model file reader and writer.

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../fgModel/tests/ModelTestSupport.h"
#include "CFCStringLogErrorHandler.h"
#include "FCMessageIds.h"
#include "ICOErrorHandler.h"
#include "UFCUtility.h"

namespace fgtest {

// The hand-made fixtures live in data/ beside this header.
inline std::string fixturePath(const std::string& name) {
  return std::string(FG_SOURCE_DIR) + "/libraries/fgFileInput/tests/data/" + name;
}

// The bytes of a fixture written as hex pairs, with "#" comments.
inline std::string readHexFixture(const std::string& name) {
  std::ifstream in(fixturePath(name));
  EXPECT_TRUE(in.good()) << fixturePath(name);
  std::string bytes;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string word;
    while (words >> word) bytes.push_back(static_cast<char>(std::stoul(word, nullptr, 16)));
  }
  return bytes;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    pattern += "/fgmodel-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) ? pattern : "";
    EXPECT_FALSE(path_.empty());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() { removeTree(path_); }

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> entries() const { return listFolder(path_); }

  static std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
  }

 private:
  static void removeTree(const std::string& path) {
    if (path.empty()) return;
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      ::chmod(path.c_str(), 0700);
      for (const std::string& name : listFolder(path)) removeTree(path + "/" + name);
      ::rmdir(path.c_str());
      return;
    }
    ::unlink(path.c_str());
  }

  std::string path_;
};

// Keeps every notification.
class RecordingHandler : public ICOErrorHandler {
 public:
  bool notify(const char* message, Severity severity, ICOErrorContext*) override {
    messages.emplace_back(message, severity);
    return true;
  }
  std::vector<std::pair<std::string, Severity>> messages;
};

// The text that message id with the file path as its argument reports.
inline std::string messageText(uint32_t id, const std::string& path) {
  CFCStringLogErrorHandler log;
  UFCUtility::reportAppError(log, ICOErrorHandler::ecoError, id, path.c_str());
  return log.getErrorMsg();
}

// Checks that exactly one message, id about path, was reported at ecoError.
inline void expectOneMessage(const RecordingHandler& handler, uint32_t id,
                             const std::string& path) {
  ASSERT_EQ(1u, handler.messages.size()) << "expected message " << id;
  EXPECT_EQ(messageText(id, path), handler.messages[0].first) << "expected message " << id;
  EXPECT_EQ(ICOErrorHandler::ecoError, handler.messages[0].second);
}

// The model of the fixture small.fgm.hex, at revision 6 (the file holds 7, raised by the store).
inline void buildSmallModel(IFGModel& model) {
  model.setRevision(6);
  model.addPage("Start")->setDescription("Welcome");
  model.findPage("Start")->setLeft(10);
  model.findPage("Start")->setTop(20);
  IFGPage* order = model.addPage("Order");
  order->setLeft(-1);
  order->setTop(40);
  order->setDescription("Pick");
  IFGPage* done = model.addPage("Done");
  done->setLeft(300);
  done->setTop(-2);
  model.setDescription("Shop");
  model.setReportToRun("sales.rep");
  model.setDeployable(false);
  model.setEntryPage("start");
  model.setExitPage("Done");
  IFGExpression* condition = model.addLink("Start", "Order")->getCondition();
  condition->addRelationalExpr("qty", 4, "10", 1);
  condition->addRelationalExpr("kind", 2, "x", 2);
  model.addLink("Order", "Done");
  model.addLink("Start", "Done");
  IFGScriptMgr* scripts = model.getScriptMgr();
  scripts->addBlock(-1)->setScript("RUN");
  IFGScriptBlock* first = scripts->addBlock(0);
  first->getCondition()->addRelationalExpr("kind", 1, "x", 1);
  first->setScript("SET A");
  IFGDynamo* d = model.getDynamoMgr()->addDynamo("Items");
  d->setDescription("d");
  d->setDSN("DMS:inv");
  d->setUserID("u");
  d->setPassword("p");
  d->setConnectString("c");
  d->setSQL("select 1");
  d->setDataHeader("<ul>");
  d->setDataRowFmt("<li>");
  d->setDataFooter("</ul>");
  d->setHttpHeader("h");
}

// Builds model file bytes field by field, for files that the writer would never produce.
class FileBytes {
 public:
  FileBytes& header(const char* major = "0001", const char* minor = "0004") {
    std::string h(96, '\0');
    h.replace(0, 16, "FG-1234567890-FG");
    h.replace(16, 2, "FG");
    h.replace(48, 3, "1.0");
    h.replace(64, 4, major);
    h.replace(68, 4, minor);
    h.replace(72, 4, "0506");
    bytes_ += h;
    return *this;
  }
  FileBytes& u8(uint8_t v) {
    bytes_.push_back(static_cast<char>(v));
    return *this;
  }
  FileBytes& u16(uint16_t v) { return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v)); }
  FileBytes& u32(uint32_t v) { return u16(static_cast<uint16_t>(v >> 16)).u16(static_cast<uint16_t>(v)); }
  FileBytes& str(const std::string& text) {
    u32(static_cast<uint32_t>(text.size()));
    bytes_ += text;
    return *this;
  }
  // A page record.
  FileBytes& page(const std::string& name) { return str(name).u16(0).u16(0).str(""); }
  // Description, report, deployable and the three page settings.
  FileBytes& settings(const std::string& entry = "", const std::string& exit = "",
                      const std::string& error = "") {
    return str("").str("").u8(1).str(entry).str(exit).str(error);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Runs action in a child process and returns its exit code, or -1 when it did not exit
// normally. Limits and identities that the child takes on do not reach the test process.
// unprivileged: the child gives up root first, so that file permissions apply to it.
inline int runInChild(const std::function<int()>& action, bool unprivileged = false) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (unprivileged && ::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      const uid_t uid = nobody ? nobody->pw_uid : 65534;
      const gid_t gid = nobody ? nobody->pw_gid : 65534;
      if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
    }
    ::_exit(action());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline int runUnprivileged(const std::function<int()>& action) { return runInChild(action, true); }

}  // namespace fgtest
