// A request served end to end through the entry point, over a fixture application written with
// the real model writer.
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "FSFlowApp.h"
#include "FSTestContext.h"
#include "FSTestEnvironment.h"
#include "IWBString.h"
#include "UCOEncryptionEngine.h"
#include "UCOStringUtils.h"
#include "UFCInstallInfo.h"
#include "UFCProductKey.h"
#include "UFSServer.h"
#include "platform/registry.h"

namespace {

using platform::Registry;

std::string field(const std::string& name, const std::string& value) {
  return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + value + "\">\r\n";
}

// The value of the first hidden field of that name in page, or "<none>".
std::string fieldValue(const std::string& page, const std::string& name) {
  // Relies on value following name directly, as the server writes it. The value is returned as it
  // stands in the page, still escaped, and ends at the next quote, since quotes within it are
  // written as &quot;.
  const std::string start = "name=\"" + name + "\" value=\"";
  const size_t at = page.find(start);
  if (at == std::string::npos) return "<none>";
  const size_t begin = at + start.size();
  return page.substr(begin, page.find('"', begin) - begin);
}

// Works out the expected signature apart from the server. The key is stored as hex text but used
// as bytes, so 64 digits give a 32-byte key and "aa" becomes the byte 170. The text must have an
// even number of hex digits.
std::string hmacHex(const std::string& hexKey, const std::string& data) {
  std::string key;
  for (size_t i = 0; i < hexKey.size(); i += 2) key += static_cast<char>(std::stoi(hexKey.substr(i, 2), nullptr, 16));
  unsigned char digest[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), digest, &length);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    // Two digits for each byte, with a leading zero: 10 becomes "0a". Without it the text would be
    // too short and ambiguous.
    snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// Gives an empty string when the file does not exist.
std::string keyFileText() {
  std::ifstream in(UFCProductKey::getScriptKeyPath(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeKeyFile(const std::string& text, mode_t mode) {
  const std::string path = UFCProductKey::getScriptKeyPath();
  // Removed first, so that neither an old mode nor a link survives from an earlier case. The mode
  // is set afterwards, because the one a new file gets depends on the process's umask.
  std::filesystem::remove(path);
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Holds the calling thread's number, so it matches only events of requests served on the test's
// own thread.
std::string eventHead(const std::string& path, const std::string& page) {
  std::string head;
  UCOStringUtils::sprintf(head, "Application: \"%s\", Page: \"%s\", Thread: 0x%08X", path.c_str(), page.c_str(),
                          static_cast<unsigned>(gettid()));
  return head;
}

class RequestFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fsBuildFlowApp(app);
    ASSERT_TRUE(app.store());
    // The revision of this first save. A test that saves again has to refresh it, unless it wants
    // to compare with the older one.
    revision = std::to_string(app.model().getRevision());
  }

  // Serves a request with fgapp and the given parameters.
  FSTestContext serve(std::vector<std::pair<std::string, std::string>> parameters, bool expected = true) {
    FSTestContext context;
    // fgapp goes first and the others are appended in order, so a name may appear twice, as in a
    // form with several values.
    context.param("fgapp", app.modelPath());
    for (auto& p : parameters) context.parameters.push_back(p);
    EXPECT_EQ(context.serve(), expected);
    return context;
  }

  // The page the start page's form leads to with these values.
  std::string branch(std::vector<std::pair<std::string, std::string>> values) {
    values.emplace_back("fgcurpage", "Start");
    return fieldValue(serve(values).body, "fgcurpage");
  }

  // Counts all events since the recorder was last cleared, so a test with several failures must
  // clear it in between. The assertions leave this helper only, not the calling test.
  void expectOneEvent(const std::string& page, const std::string& message) {
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, platform::EventType::error);
    ASSERT_GE(events[0].strings.size(), 3u);
    EXPECT_EQ(events[0].strings[0], eventHead(app.modelPath(), page));
    EXPECT_EQ(events[0].strings[1], "");
    EXPECT_EQ(events[0].strings[2], message);
  }

  FSTestRecorder recorder;
  FSTestApp app;
  std::string revision;
};

}  // namespace

TEST_F(RequestFlowTest, EntryPageWithEveryHiddenField) {
  const FSTestContext reply = serve({{"fgFinal", "/rep"}, {"FSRVid", "9"}});
  EXPECT_EQ(reply.headers, "content-type: text/html\r\n");
  // The fields go directly before the form's end tag. fgcurpage and fgver are filled in from the
  // model, since the request gave neither.
  EXPECT_EQ(reply.body, "<html>\r\n<body>\r\n<FORM METHOD=POST action=\"next\">\r\n<input name=\"Age\">\r\n\r\n" +
                            field("fgapp", app.modelPath()) + field("fgcurpage", "Start") + field("fgfinal", "/rep") +
                            field("TWRUNIT", "FLDG") + field("fgver", revision) + field("FSRVid", "9") +
                            "</FORM>\r\n</body>\r\n</html>\r\n");
  EXPECT_TRUE(recorder.events().empty());
}

TEST_F(RequestFlowTest, EmptyCurrentPageShowsTheEntryPageAndNoEntryPageReports10) {
  EXPECT_EQ(fieldValue(serve({{"fgcurpage", ""}}).body, "fgcurpage"), "Start");
  app.model().setEntryPage("");
  ASSERT_TRUE(app.store());
  // The model may be cached from the request before. Test mode without fgver makes the server read
  // the saved file again.
  FSTestContext reply{{"fgapp", app.modelPath()}, {"fgmode", "test"}};
  EXPECT_TRUE(reply.serve());
  EXPECT_EQ(reply.body.substr(0, reply.body.find("<form>")), "<p>" + fsUserString(2) + "</p>");
  expectOneEvent("", fsAppMessage(10, ""));
}

TEST_F(RequestFlowTest, NextPageGoldenBytes) {
  // fgus_Age below comes from the posted Age: what the form sends is carried on like the values of
  // earlier pages.
  const FSTestContext reply = serve({{"fgcurpage", "Start"}, {"fgver", revision}, {"Age", "20"}, {"fgus_Name", "Ann"}});
  EXPECT_EQ(reply.body, "<html><body><form method=\"post\">Adult\r\n" + field("fgapp", app.modelPath()) +
                            field("fgcurpage", "Adult") + field("fgfinal", "") + field("TWRUNIT", "FLDG") +
                            field("fgver", revision) + field("fgus_Age", "20") + field("fgus_Name", "Ann") +
                            "</form></body></html>\r\n");
}

TEST_F(RequestFlowTest, BranchesByIntegerNumberStringAndCombinedConditions) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> values;
    const char* page;
  };
  // "18.0" fails as an integer, 80.5 is just enough where 80.4 is not, and strings compare with
  // their case. An unusable first value does not spoil a good second one. With A = 1 and C = 0 the
  // condition reads (A or B) and C, which is false. If AND bound tighter, A alone would lead to
  // Combo.
  const std::vector<Case> cases = {
      {{{"Age", "20"}}, "Adult"},
      {{{"Age", "12"}}, "Other"},
      {{{"Age", "x"}, {"Age", "30"}}, "Adult"},
      {{{"Age", "18.0"}}, "Other"},
      {{{"Weight", "80.5"}}, "Heavy"},
      {{{"Weight", "80.4"}}, "Other"},
      {{{"Region", "North"}}, "North"},
      {{{"Region", "north"}}, "Other"},
      {{{"A", "1"}, {"C", "1"}}, "Combo"},
      {{{"B", "1"}, {"C", "1"}}, "Combo"},
      {{{"A", "1"}, {"C", "0"}}, "Other"},  // left to right, no precedence of AND
      {{{"fgus_Age", "40"}}, "Adult"},      // a carried value
      {{}, "Other"},                        // the default link
  };
  for (const Case& c : cases) EXPECT_EQ(branch(c.values), c.page) << c.page;
  EXPECT_TRUE(recorder.events().empty());
}

TEST_F(RequestFlowTest, ExitPageCarriesScriptAppAndSignature) {
  const FSTestContext reply = serve({{"fgcurpage", "Adult"}, {"fgver", revision}, {"Age", "20"}, {"fgpt_fgReport", "r.rpt"}});
  const std::string script = "'##1\r\nReport \"Sales\"\r\n'##3\r\nFilter --> Age\r\n";
  std::string cipher;
  // The model's path is the cipher's key. Equal input gives equal cipher text, otherwise the page
  // could not be compared byte by byte.
  UCOEncryptionEngine::encrypt(cipher, script, app.modelPath());
  // The first exit page made the key file, for the server's user alone; the hive holds no key.
  const std::string key = keyFileText().substr(0, 64);
  // The file is the hex key and one line feed, nothing else.
  ASSERT_EQ(keyFileText(), key + "\n");
  EXPECT_EQ(std::filesystem::status(UFCProductKey::getScriptKeyPath()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::string stored;
  EXPECT_EQ(Registry::queryString(Registry::Hive::LocalMachine, FSTestRecorder::productKey(), "Script Key", stored),
            Registry::FileNotFound);
  // The signature covers the path and the cipher together, so a script signed for one application
  // does not pass for another.
  const std::string signature = hmacHex(key, app.modelPath() + "\n" + cipher);
  EXPECT_EQ(reply.body, "<form action=\"/report\">Exit\r\n" + field("fgapp", app.modelPath()) + field("fgscript", cipher) +
                            field("fgsig", signature) + field("fgReport", "r.rpt") + "</form>");
  // The key made by the first exit page is used from then on.
  const FSTestContext again = serve({{"fgcurpage", "Adult"}, {"Age", "20"}});
  EXPECT_EQ(fieldValue(again.body, "fgsig"), signature);
  EXPECT_TRUE(recorder.events().empty());

  FSRecordingAssign plain;
  // Goes back through the exported function with the path as key. The receiver is assigned once,
  // with the whole text.
  UFSServer_decryptString(plain, cipher.c_str(), app.modelPath().c_str());
  EXPECT_EQ(plain.calls, 1);
  EXPECT_EQ(plain.text, script);
}

TEST_F(RequestFlowTest, TestModeExitPageShowsThePlainScript) {
  const FSTestContext reply = serve({{"fgcurpage", "Other"}, {"fgmode", "Test"}});
  const std::string script = "'##1\r\nReport \"Sales\"\r\n";
  std::string cipher;
  UCOEncryptionEngine::encrypt(cipher, script, app.modelPath());
  // Compared only up to the signature, which depends on the key made during this run.
  EXPECT_EQ(reply.body.substr(0, reply.body.find("<input type=\"hidden\" name=\"fgsig\"")),
            "<form action=\"/report\">Exit\r\n" + field("fgapp", app.modelPath()) +
                "<!-- start generated script\r\n" + script + "\r\nend generated script -->\r\n" + field("fgscript", cipher));
  // Test mode alone raises no notification; a failure has to happen.
  EXPECT_TRUE(recorder.notifications().empty());
}

TEST_F(RequestFlowTest, TestModeCommentCannotBeEndedByARequestValue) {
  // The block puts a request value into the script, and test mode shows that script inside an HTML
  // comment.
  app.model().getScriptMgr()->addBlock(-1)->setScript("Note \"<%GetUserVar(\"Note\")%>\"");
  ASSERT_TRUE(app.store());
  // Browsers end a comment at "--!>" as well as at "-->", so both forms are tried, with
  // overlapping dashes too.
  for (const std::string value : {"--!><script>x</script>", "-->", "---!>", "--!-->"}) {
    const FSTestContext reply = serve({{"fgcurpage", "Other"}, {"fgmode", "test"}, {"Note", value}});
    const size_t start = reply.body.find("<!-- start generated script");
    ASSERT_NE(start, std::string::npos);
    const std::string end = "\r\nend generated script -->";
    // find returns the largest number when nothing is found, so the minimum is the first end mark
    // of either kind.
    const size_t closed = std::min(reply.body.find("-->", start), reply.body.find("--!>", start));
    // The first end mark must be the page's own, which is the last 3 characters of the closing
    // text.
    EXPECT_EQ(closed, reply.body.find(end, start) + end.size() - 3) << value;
  }
  const FSTestContext shown =
      serve({{"fgcurpage", "Other"}, {"fgmode", "test"}, {"Note", "--!><script>x</script>"}});
  EXPECT_NE(shown.body.find("Note \"-- !><script>x</script>\"\r\n"), std::string::npos);
}

TEST_F(RequestFlowTest, StoredScriptKeyIsUsedAndABrokenOneFailsTheExitPage) {
  const std::string key(64, 'a');
  writeKeyFile(key + "\n", 0600);
  FSTestContext reply = serve({{"fgcurpage", "Other"}});
  // Only the key placed in the file gives this signature, so it was read and not replaced.
  EXPECT_EQ(fieldValue(reply.body, "fgsig"), hmacHex(key, app.modelPath() + "\n" + fieldValue(reply.body, "fgscript")));
  EXPECT_TRUE(recorder.events().empty());

  // The usual error page. It names Exit, the page that failed, and not Other, which the user came
  // from.
  const std::string failedPage = "<p>" + fsUserString(2) + "</p><form>Oops" + std::string("\r\n") +
                                 field("fgapp", app.modelPath()) + field("fgcurpage", "Exit") + field("fgfinal", "") +
                                 field("TWRUNIT", "FLDG") + field("fgver", revision) + "</form>";
  struct Broken {
    std::string text;
    std::filesystem::perms mode;
    int message;
  };
  // Wrong content gives message 98. A good key in a file that others may read gives 80, so the
  // mode counts even when the content is right.
  const Broken broken[] = {
      {"short\n", std::filesystem::perms(0600), 98},
      {"", std::filesystem::perms(0600), 98},
      {key + "\n", std::filesystem::perms(0644), 80},  // any local user could read it
      {key + "\n", std::filesystem::perms(0640), 80},
  };
  for (const Broken& b : broken) {
    // Each case expects exactly one event, so those of the case before must go.
    recorder.clear();
    writeKeyFile(b.text, static_cast<mode_t>(b.mode));
    const auto start = std::chrono::steady_clock::now();
    reply = serve({{"fgcurpage", "Other"}});
    // No wait for a key that some other process might still be writing: a key file is whole.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << b.text;
    EXPECT_EQ(reply.body, failedPage) << b.text;
    expectOneEvent("Exit", fsAppMessage(b.message, UFCProductKey::getScriptKeyPath().c_str()));
  }
  // A clear key left in the hive by an older version is not used.
  std::filesystem::remove(UFCProductKey::getScriptKeyPath());
  ASSERT_EQ(Registry::setString(Registry::Hive::LocalMachine, FSTestRecorder::productKey(), "Script Key", key),
            Registry::Success);
  reply = serve({{"fgcurpage", "Other"}});
  // A new key was made and written to the file, rather than the hive's value being copied there.
  EXPECT_NE(keyFileText().substr(0, 64), key);
  EXPECT_EQ(fieldValue(reply.body, "fgsig"),
            hmacHex(keyFileText().substr(0, 64), app.modelPath() + "\n" + fieldValue(reply.body, "fgscript")));
  std::string stored;
  // The value is also taken out of the hive, so no clear copy stays behind.
  EXPECT_EQ(Registry::queryString(Registry::Hive::LocalMachine, FSTestRecorder::productKey(), "Script Key", stored),
            Registry::FileNotFound);
}

TEST_F(RequestFlowTest, AKeyThatCannotBeReadOrMadeFailsTheExitPage) {
  const std::string path = UFCProductKey::getScriptKeyPath();
  FSTempFolder elsewhere;
  // A well-formed key with the right mode, so the link is the only reason left to refuse it.
  const std::string target = elsewhere.writeFile("planted", std::string(64, 'b') + "\n");
  chmod(target.c_str(), 0600);
  const std::function<void()> plants[] = {
      [&] { std::filesystem::create_directory(path); },
      // A link could make the server use, or write, a key someone else controls.
      [&] { std::filesystem::create_symlink(target, path); },
      [&] { std::filesystem::create_symlink(elsewhere.path() + "none", path); },
  };
  for (const auto& plant : plants) {
    recorder.clear();
    // Clears a folder as well as a link, and a link is removed without touching its target.
    std::filesystem::remove_all(path);
    plant();
    const FSTestContext reply = serve({{"fgcurpage", "Other"}});
    EXPECT_EQ(reply.body.substr(0, reply.body.find("<form>")), "<p>" + fsUserString(2) + "</p>");
    expectOneEvent("Exit", fsAppMessage(80, path.c_str()));
  }
  // Making a key through the dangling link would have created this file.
  EXPECT_FALSE(std::filesystem::exists(elsewhere.path() + "none"));
}

// Processes that find the key missing at once all sign with the one key that was made.
TEST_F(RequestFlowTest, ConcurrentProcessesAgreeOnOneKey) {
  constexpr int kProcesses = 8;
  // The pipe is a starting gate. Nothing is ever written to it: the children wait in read until
  // its last writing end is closed.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<std::pair<pid_t, int>> children;
  for (int i = 0; i < kProcesses; ++i) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child has a copy of the writing end. If it kept it, the gate would never open for
      // itself or the others.
      close(start[1]);
      char go = 0;
      if (read(start[0], &go, 1) < 0) _exit(3);
      FSRecordingHandler quiet;
      std::string key;
      // The exit codes tell the failures apart: 3 for the gate, 2 for the key, 4 for passing it
      // on. _exit skips the cleanup that belongs to the parent, which still needs the test's
      // folders.
      if (!UFCProductKey::getScriptKey(key, quiet)) _exit(2);
      const ssize_t written = write(out[1], key.data(), key.size());
      _exit(written == static_cast<ssize_t>(key.size()) ? 0 : 4);
    }
    // The parent must drop its copy, or its read loop below would wait for an end that never
    // comes.
    close(out[1]);
    children.emplace_back(pid, out[0]);
  }
  close(start[0]);
  close(start[1]);  // every child starts now
  std::vector<std::string> keys;
  for (auto& [pid, fd] : children) {
    std::string key;
    char buffer[128];
    ssize_t count = 0;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) key.append(buffer, static_cast<size_t>(count));
    close(fd);
    int status = 0;
    // Waits for each child by its number, so that every exit status is checked and none stays
    // behind.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    keys.push_back(key);
  }
  const std::string made = keyFileText();
  // 64 hex digits and the line feed, while the children pass on the key without it.
  ASSERT_EQ(made.size(), 65u);
  for (const std::string& key : keys) EXPECT_EQ(key + "\n", made);
}

TEST_F(RequestFlowTest, OlderRevisionGetsUserString3AndNothingIsLogged) {
  app.model().setDescription("second save");
  ASSERT_TRUE(app.store());
  revision = std::to_string(app.model().getRevision());
  // One less than the saved revision: the page is from before the last save.
  const FSTestContext reply = serve({{"fgcurpage", "Start"}, {"fgver", std::to_string(app.model().getRevision() - 1)}});
  EXPECT_EQ(reply.body.substr(0, reply.body.find("<form>")), "<p>" + fsUserString(3) + "</p>");
  // The refused request's version stays in the error page's form.
  EXPECT_EQ(fieldValue(reply.body, "fgver"), std::to_string(app.model().getRevision() - 1));
  // Text that is no number still counts as a given version and is refused like an old one.
  const FSTestContext abc = serve({{"fgcurpage", "Start"}, {"fgver", "abc"}});
  EXPECT_EQ(abc.body.substr(0, abc.body.find("<form>")), "<p>" + fsUserString(3) + "</p>");
  EXPECT_TRUE(recorder.events().empty());
}

TEST_F(RequestFlowTest, OlderRevisionWithoutErrorPageGetsThePlainPage) {
  app.model().setErrorPage("");
  ASSERT_TRUE(app.store());
  const FSTestContext reply = serve({{"fgcurpage", "Start"}, {"fgver", "1"}});
  // Without an error page in the model, the user's message goes out as bare text between line
  // breaks.
  EXPECT_EQ(reply.body, "\r\n" + fsUserString(3) + "\r\n");
}

TEST_F(RequestFlowTest, NoLinkHoldsReports22) {
  const FSTestContext reply = serve({{"fgcurpage", "Stuck"}, {"Age", "20"}});
  EXPECT_EQ(reply.body.substr(0, reply.body.find("<form>")), "<p>" + fsUserString(2) + "</p>");
  // The error page's form names the page that got stuck, so sending it again starts from there.
  EXPECT_EQ(fieldValue(reply.body, "fgcurpage"), "Stuck");
  expectOneEvent("Stuck", fsAppMessage(22, "Stuck"));
}

TEST_F(RequestFlowTest, MissingTargetReports10) {
  const FSTestContext reply = serve({{"fgcurpage", "Dead"}});
  EXPECT_EQ(reply.body.substr(0, reply.body.find("<form>")), "<p>" + fsUserString(2) + "</p>");
  expectOneEvent("Dead", fsAppMessage(10, "Dead"));
}

TEST_F(RequestFlowTest, MissingModelGetsThePlainPage) {
  FSTestContext reply;
  reply.param("fgapp", app.folder() + "nothing.fgm");
  EXPECT_TRUE(reply.serve());
  EXPECT_EQ(reply.headers, "content-type: text/html\r\n");
  // No model means no error page either, so the plain page is all that can be shown.
  EXPECT_EQ(reply.body, "\r\n" + fsUserString(2) + "\r\n");
  const auto events = recorder.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].strings[0], eventHead(app.folder() + "nothing.fgm", ""));
  EXPECT_EQ(events[0].strings[2], fsAppMessage(7, (app.folder() + "nothing.fgm").c_str()));

  recorder.clear();
  // A request without fgapp takes the same way and is logged with an empty path.
  FSTestContext noPath;
  EXPECT_TRUE(noPath.serve());
  EXPECT_EQ(noPath.body, "\r\n" + fsUserString(2) + "\r\n");
  ASSERT_EQ(recorder.events().size(), 1u);
  EXPECT_EQ(recorder.events()[0].strings[2], fsAppMessage(7, ""));

  recorder.clear();
  FSTestContext folder;
  // A folder exists but is no model file. It is refused with one event as well.
  folder.param("fgapp", app.folder());
  EXPECT_TRUE(folder.serve());
  EXPECT_EQ(folder.body, "\r\n" + fsUserString(2) + "\r\n");
  EXPECT_EQ(recorder.events().size(), 1u);
}

TEST_F(RequestFlowTest, UndeployableModelIsRefusedEveryTime) {
  app.model().setDeployable(false);
  ASSERT_TRUE(app.store());
  // Asked twice so that a model kept from the first request would show: the refusal and its event
  // come each time.
  for (int i = 0; i < 2; ++i) {
    const FSTestContext reply = serve({});
    EXPECT_EQ(reply.body, "\r\n" + fsUserString(2) + "\r\n");
  }
  const auto events = recorder.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].strings[2], fsAppMessage(9, app.modelPath().c_str()));
}

TEST_F(RequestFlowTest, UnopenablePageFileGetsTheErrorPage) {
  std::filesystem::remove(app.folder() + "Heavy.htm");
  const FSTestContext reply = serve({{"fgcurpage", "Start"}, {"Weight", "99"}});
  EXPECT_EQ(reply.body.substr(0, reply.body.find("<form>")), "<p>" + fsUserString(2) + "</p>");
  // The branch to Heavy had been taken already, so the event names the target and not Start.
  expectOneEvent("Heavy", fsAppMessage(6, (app.folder() + "Heavy.htm").c_str()));
}

TEST_F(RequestFlowTest, BrokenErrorPageFallsBackToThePlainPage) {
  std::filesystem::remove(app.folder() + "Oops.htm");
  const FSTestContext reply = serve({{"fgcurpage", "Stuck"}});
  EXPECT_EQ(reply.body, "\r\n" + fsUserString(2) + "\r\n");
  // The second failure adds no second event: one request makes one entry.
  EXPECT_EQ(recorder.events().size(), 1u);
}

TEST_F(RequestFlowTest, TestModeRecordsOneNotification) {
  const FSTestContext reply = serve({{"fgcurpage", "Stuck"}, {"fgmode", "test"}});
  EXPECT_EQ(fieldValue(reply.body, "fgmode"), "test");
  const auto notifications = recorder.notifications();
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].caption, fsAppMessage(3001));
  EXPECT_EQ(notifications[0].text, fsAppMessage(22, "Stuck"));
  serve({{"fgcurpage", "Stuck"}});
  // Still the one from before, because outside test mode the same failure is only logged.
  EXPECT_EQ(recorder.notifications().size(), 1u);
}

TEST_F(RequestFlowTest, ReplyFailuresAreReported) {
  FSTestContext headers;
  headers.param("fgapp", app.modelPath());
  headers.failHeaders = true;
  EXPECT_FALSE(headers.serve());
  FSTestContext writes;
  writes.param("fgapp", app.modelPath());
  writes.failWrites = true;
  EXPECT_FALSE(writes.serve());
  // Without fgapp this takes the way of the plain page, whose failed write must be reported too.
  FSTestContext plain;
  plain.failWrites = true;
  EXPECT_FALSE(plain.serve());
  // A null context cannot be answered and gives false rather than a crash.
  EXPECT_FALSE(UFSServer_ProcessRequest(nullptr));
}

TEST_F(RequestFlowTest, ApplicationFoldersRestrictModels) {
  FSTempFolder other;
  ASSERT_EQ(Registry::setMultiString(Registry::Hive::LocalMachine, FSTestRecorder::productKey(), "Application Folders",
                                     {other.path()}),
            Registry::Success);
  FSTestContext refused = serve({});
  EXPECT_EQ(refused.body, "\r\n" + fsUserString(2) + "\r\n");
  ASSERT_EQ(recorder.events().size(), 1u);
  EXPECT_EQ(recorder.events()[0].strings[2], fsAppMessage(7, app.modelPath().c_str()));

  // A path that climbs out of an allowed folder is judged by where it leads.
  FSTestContext climbing;
  // The text begins with the allowed folder, but ".." leads back to the application. This works
  // because both temporary folders lie in the same parent folder.
  climbing.param("fgapp", other.path() + "../" + std::filesystem::path(app.folder()).parent_path().filename().string() +
                              "/app.fgm");
  EXPECT_TRUE(climbing.serve());
  EXPECT_EQ(climbing.body, "\r\n" + fsUserString(2) + "\r\n");

  // The application's folder is listed without its final slash and must still match.
  ASSERT_EQ(Registry::setMultiString(Registry::Hive::LocalMachine, FSTestRecorder::productKey(), "Application Folders",
                                     {other.path(), app.folder().substr(0, app.folder().size() - 1)}),
            Registry::Success);
  EXPECT_EQ(fieldValue(serve({}).body, "fgcurpage"), "Start");
}

TEST_F(RequestFlowTest, OneFileIsOneCacheEntryHoweverItIsSpelled) {
  // The link lies in the folder it points to, so one file can be reached by many paths.
  std::filesystem::create_directory_symlink(app.folder(), app.folder() + "link");
  const std::string spellings[] = {app.modelPath(), app.folder() + "./app.fgm", app.folder() + "link/app.fgm",
                                   app.folder() + "link//./app.fgm"};
  const FSTestContext first = serve({});
  // Makes a second load visible: a spelling that got its own entry would show the new revision.
  // The revision member is left at the first save for that reason.
  app.model().setDescription("changed");
  ASSERT_TRUE(app.store());
  app.touchModel(10);
  // Every spelling still finds the first load: nobody purged it.
  for (const std::string& path : spellings) {
    FSTestContext reply;
    reply.param("fgapp", path);
    EXPECT_TRUE(reply.serve());
    EXPECT_EQ(fieldValue(reply.body, "fgver"), revision) << path;
    // The page keeps fgapp as the request gave it.
    EXPECT_EQ(fieldValue(reply.body, "fgapp"), path);
  }
}

TEST_F(RequestFlowTest, ExceptionsAreReportedAndStillGetAReply) {
  using Throw = FSTestContext::Throw;
  struct Case {
    Throw kind;
    std::string message;
  };
  // Each kind of throw has its own message. A thrown pointer to an exception is reported like the
  // exception itself, and anything else gets the message without text.
  const std::vector<Case> cases = {
      {Throw::logic, fsAppMessage(2, "FSTestContext", 7)},
      {Throw::runtime, fsAppMessage(3, "runtime text")},
      {Throw::standard, fsAppMessage(4, "logic text")},
      {Throw::pointer, fsAppMessage(4, "pointer text")},
      {Throw::other, fsAppMessage(5)},
  };
  for (const Case& c : cases) {
    recorder.clear();
    FSTestContext context;
    context.throwOnParameters = c.kind;
    EXPECT_TRUE(context.serve());
    EXPECT_EQ(context.headers, "content-type: text/html\r\n");
    // The last resort is the bare message, without the line breaks of the plain page.
    EXPECT_EQ(context.body, fsUserString(2));
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 1u);
    // Both names are empty because reading the parameters failed before the application was known.
    EXPECT_EQ(events[0].strings[0], eventHead("", ""));
    EXPECT_EQ(events[0].strings[2], c.message);
  }
  FSTestContext failing;
  failing.throwOnParameters = Throw::runtime;
  failing.failWrites = true;
  // The exception is caught, but the reply could not be written, and that is what the result
  // tells.
  EXPECT_FALSE(failing.serve());
}

TEST_F(RequestFlowTest, LongMessagesAreCutInTheNotificationOnly) {
  const std::string page(5000, 'p');
  serve({{"fgcurpage", page}, {"fgmode", "test"}});
  const std::string message = fsAppMessage(22, page.c_str());
  const auto notifications = recorder.notifications();
  ASSERT_EQ(notifications.size(), 1u);
  // The notification gets 1020 characters and three dots, 1023 in all, while the event keeps the
  // more than 5000.
  EXPECT_EQ(notifications[0].text, message.substr(0, 1020) + "...");
  ASSERT_EQ(recorder.events().size(), 1u);
  EXPECT_EQ(recorder.events()[0].strings[2], message);
}

TEST_F(RequestFlowTest, MessagesAreLoggedNewestFirstWithTheHighestSeverity) {
  // The unknown tag makes the error page add a message of its own, after the one that called for
  // the page.
  app.writePage("Oops", "<p><%NoSuchTag()%></p>");
  serve({{"fgcurpage", "Stuck"}});
  const auto events = recorder.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, platform::EventType::error);
  ASSERT_GE(events[0].strings.size(), 5u);
  // The later message comes first, and an empty string parts it from the earlier one.
  EXPECT_EQ(events[0].strings[2], fsAppMessage(12, "NoSuchTag"));
  EXPECT_EQ(events[0].strings[3], "");
  EXPECT_EQ(events[0].strings[4], fsAppMessage(22, "Stuck"));
}

TEST(DecryptString, FailureAssignsNothing) {
  std::string cipher;
  UCOEncryptionEngine::encrypt(cipher, "script", "key");
  struct Case {
    const char* cipher;
    const char* key;
  };
  for (const Case& c : {Case{"abc", "key"}, Case{cipher.c_str(), ""}, Case{nullptr, "key"}, Case{"00", nullptr}}) {
    FSRecordingAssign out;
    UFSServer_decryptString(out, c.cipher, c.key);
    // No call at all, so the receiver keeps what it held. Null for the text or the key counts as a
    // failure like any other.
    EXPECT_EQ(out.calls, 0);
  }
  FSRecordingAssign empty;
  UFSServer_decryptString(empty, "", "key");
  // Empty text is a success, told from a failure by the one call that assigns it.
  EXPECT_EQ(empty.calls, 1);
  EXPECT_EQ(empty.text, "");
}

TEST(ServerSettings, ProductKeyIsTheInstallationsKeyAndProductName) {
  EXPECT_EQ(UFCInstallInfo::getRegistryBase(), "SOFTWARE\\Fieldgate Test\\Server Test");
  // The tests put their settings under the recorder's key, so the server finds them only if both
  // are the same.
  EXPECT_EQ(UFCProductKey::getPath(), FSTestRecorder::productKey());
}
