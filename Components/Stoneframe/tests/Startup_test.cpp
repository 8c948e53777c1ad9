// Service start-up and shut-down, message sets and message objects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "../ErrorHandling/src/SFSystem.h"
#include "EFMessage.h"
#include "EFMessageSet.h"
#include "ExGeneric.h"
#include "SFInit.h"
#include "TempFolder.h"
#include "platform/kessvc.h"
#include "platform/registry.h"

namespace ks = platform::kessvc;
using platform::Registry;

namespace {

// Each test gets its own registry and rendition folder.
class StartupTest : public ::testing::Test {
 protected:
  // The locale variables are cleared so that the language comes only from the LANG a test sets
  // itself, not from the machine that runs it.
  void SetUp() override {
    setenv("FIELDGATE_REGISTRY_DIR", folder.file("registry").c_str(), 1);
    setenv("KES_SF_RENDITION_PATH", folder.path().c_str(), 1);
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) unsetenv(name);
  }
  void TearDown() override {
    for (const char* name : {"FIELDGATE_REGISTRY_DIR", "KES_SF_RENDITION_PATH", "LANG"}) unsetenv(name);
    // These files lie in the executable's folder, outside the temporary folder, so its destructor
    // does not remove them.
    for (const std::string& file : beside) std::remove(file.c_str());
  }

  // A message file in the executable's folder, where message sets look; its name is unique.
  std::string messageFile(const std::map<uint32_t, std::string>& messages, const std::string& stem = "") {
    // The generator is seeded once per process. Together with the process id it keeps names apart
    // between parallel runs and within one run, which matters because getInstance hands out the
    // same set again for a name it knows.
    static std::mt19937_64 random(std::random_device{}());
    const std::string name =
        (stem.empty() ? "sftest" : stem) + "-" + std::to_string(getpid()) + "-" + std::to_string(random()) + ".msg";
    const std::string path = sfsys::besideFile(sfsys::executablePath(), name);
    EXPECT_TRUE(ks::writeMessageFile(path, messages));
    beside.push_back(path);
    return name;
  }
  // Gives the full path of a name returned by messageFile; EFMessage is given full paths, while
  // EFMessageSet takes the bare name.
  std::string pathOf(const std::string& name) { return sfsys::besideFile(sfsys::executablePath(), name); }

  TempFolder folder;
  std::vector<std::string> beside;
};

// The first call with no share held must not push the count below zero. If it did, the two starts
// would bring it only to 1 and the next release would stop the services, where the test expects
// them to be still running.
TEST_F(StartupTest, SharesAreCounted) {
  SFInit::termKesServices();
  EXPECT_FALSE(ks::servicesStarted()) << "giving back with none held does nothing";
  SFInit::initKesServices();
  SFInit::initKesServices();
  SFInit::termKesServices();
  EXPECT_TRUE(ks::servicesStarted());
  SFInit::termKesServices();
  EXPECT_FALSE(ks::servicesStarted());
  SFInit::termKesServices();
  EXPECT_FALSE(ks::servicesStarted());
}

// The company and name in rendition.cfg form the registry key, here Acme and R1, and the Programs
// value under that key gives the folder. The ini path is then folder, slash, name and .ini:
// /opt/prog/R1.ini.
TEST_F(StartupTest, StartsWithTheInstallationsValues) {
  writeFile(folder.file("rendition.cfg"), "[Rendition]\r\nBase Rendition Company=Acme\r\nBase Rendition Name=R1\r\n");
  ASSERT_EQ(Registry::setString(Registry::Hive::LocalMachine, "SOFTWARE\\Acme\\R1\\Rendition Locations", "Programs",
                                "/opt/prog"),
            Registry::Success);
  SFInit::initKesServices();
  EXPECT_EQ(ks::serviceItem(ks::itemIniFile), "/opt/prog/R1.ini");
  const std::string exe = sfsys::executablePath();
  // The part cut from the executable's path already ends in a slash and one more is added, so
  // /opt/app/prog would give /opt/app// with two slashes.
  EXPECT_EQ(ks::serviceItem(ks::itemProgramsFolder), exe.substr(0, exe.rfind('/') + 1) + "/");
  EXPECT_EQ(ks::serviceItem(ks::itemProduct), "");
  EXPECT_EQ(ks::kesMessageSetCount(ks::kesThreadGetMessageSet(0)), 0) << "start-up texts dropped";
  SFInit::termKesServices();
}

// Without rendition.cfg the name is mir2, and without a Programs value the folder is empty, which
// leaves only the slash, the name and the extension.
TEST_F(StartupTest, MissingProgramsValueGivesTheBareIniName) {
  SFInit::initKesServices();
  EXPECT_EQ(ks::serviceItem(ks::itemIniFile), "/mir2.ini");
  SFInit::termKesServices();
}

// An injected failure hits one start only, so each start after a caught failure works without any
// resetting. The two codes also differ in the raised text: -7 is appended as a status, -2 is not.
TEST_F(StartupTest, FailedStartRaisesAndTheNextStartsAgain) {
  ks::injectInitializeFailure(-7);
  try {
    SFInit::initKesServices();
    FAIL() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_EQ(e->text, "SFInit::Initialize Failed (servicesProcessInitialize), status=-7");
    EXPECT_EQ(e->errorCode, 0);
    EXPECT_NE(e->getLogString().find("File Name: SFInit; Line#:102;"), std::string::npos);
    delete e;
  }
  // A failed start holds no share, so this release finds nothing to give back and the services
  // stay stopped.
  SFInit::termKesServices();
  EXPECT_FALSE(ks::servicesStarted());
  ks::injectInitializeFailure(-2);
  try {
    SFInit::initKesServices("a", "b", "/f/", "/f/x.ini");
    FAIL() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_EQ(e->text, "SFInit::Initialize Failed (servicesProcessInitialize)");
    delete e;
  }
  SFInit::initKesServices("a", "b", "/f/", "/f/x.ini");
  EXPECT_EQ(ks::serviceItem(ks::itemIniFile), "/f/x.ini");
  // The services run already, so this call adds a share and leaves the ini path from the first
  // start in place. Two releases are needed afterwards.
  SFInit::initKesServices();  // only counts
  EXPECT_EQ(ks::serviceItem(ks::itemIniFile), "/f/x.ini");
  SFInit::termKesServices();
  SFInit::termKesServices();
  EXPECT_FALSE(ks::servicesStarted());
}

// Both slash and backslash count as separators, and the last one decides where the folder ends.
// With no separator the bare name is returned.
TEST_F(StartupTest, MessageFileNameBesideTheExecutable) {
  EXPECT_EQ(sfsys::besideFile("/opt/app/prog", "m.msg"), "/opt/app/m.msg");
  EXPECT_EQ(sfsys::besideFile("C:\\App\\prog.exe", "m.msg"), "C:\\App\\m.msg");
  EXPECT_EQ(sfsys::besideFile("prog", "m.msg"), "m.msg");
  EXPECT_EQ(sfsys::besideFile("/prog", "m.msg"), "m.msg") << "a separator at index 0 does not count";
}

// getMessage takes pairs of a kind code and a value, closed by 106, and fills %1, %2 and so on
// from them. A placeholder without a value stays in the text as it is.
TEST_F(StartupTest, MessageSetRequests) {
  const std::string name = messageFile({{1, "one"}, {2, "[%1|%2]"}, {3, "%1 %2 %3"}});
  EFMessageSet* set = EFMessageSet::getInstance(name);
  EXPECT_EQ(EFMessageSet::getInstance(name), set);
  EXPECT_TRUE(ks::servicesStarted()) << "the set holds a share";
  EXPECT_EQ(set->getStatus(), 0u);
  // The braced list is evaluated from top to bottom before the loop compares anything, so the
  // order of the rows is part of the test. Each row after an invalid request checks that no
  // parameter of that request is still stored: with a leftover 5, the text own would not stand
  // alone in the first place.
  const struct {
    std::string got;
    std::string expected;
  } cases[] = {
      {set->getMessage(1, 106), "one"},
      {set->getMessage(2, 101, -4, 105, "t", 106), "[-4|t]"},
      {set->getMessage(2, 105, "t", 101, 9, 106), "[9|t]"},  // the number is pushed first
      {set->getMessage(3, 102, 1, 107, 255, 103, 2.5, 106), "1 ff %3"},
      {set->getMessage(2, 104, 1, 106), "Cannot get message - Invalid Parameters"},
      {set->getMessage(2, 105, "fresh", 106), "[fresh|%2]"},
      {set->getMessage(2, 101, 5, 104, 106), "Cannot get message - Invalid Parameters"},
      {set->getMessage(2, 105, "own", 106), "[own|%2]"},  // nothing left over from the failed one
      {set->getMsg(2, "a", nullptr), "[a|%2]"},
      {set->getMsg(2, "a", "b"), "[a|b]"},
      {EFMessageSet::getMsg(name, 2, nullptr, "ignored"), "[%1|%2]"},
      {EFMessageSet::getMsg(name, 2, "x", "y"), "[x|y]"},
      {set->getMessage(99, 106), "Message ok, but failed?"},
      {set->getCachedMsg(1), "one"},
      {EFMessageSet::getCachedMsg(name, 1), "one"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
  EXPECT_EQ(EFMessageSet::severity(0), efError);
  EXPECT_EQ(EFMessageSet::severity(3), efInformation);
  // The set took its share of the services when it was created, and only destroying the sets gives
  // it back. The pointer held in this test must not be used after this call.
  EFMessageSet::destroyInstances();
  EXPECT_FALSE(ks::servicesStarted()) << "the sets gave their shares back";
}

// getInstance raises when the file cannot be opened, and the share taken on the way must be
// returned before the raise, or the services would stay started for good.
TEST_F(StartupTest, MessageSetThatCannotBeOpenedRaisesAndLeavesNoShare) {
  try {
    EFMessageSet::getInstance("no-such-file.msg");
    FAIL() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_EQ(e->text, "Unable to open the following message file: " + pathOf("no-such-file.msg"));
    EXPECT_NE(e->getLogString().find("File Name: efmessageset; Line#:417;"), std::string::npos);
    delete e;
  }
  EXPECT_FALSE(ks::servicesStarted());
}

// Lets a test build a set directly. Unlike getInstance, this does not raise for a file that cannot
// be opened but leaves the failure in the status.
struct OpenSet : EFMessageSet {
  explicit OpenSet(const std::string& name) : EFMessageSet(name) {}
};

TEST_F(StartupTest, CacheKeepsWhatTheFirstRequestGave) {
  // The name is made here and not by messageFile, because the file must not exist yet when the set
  // is built.
  const std::string name = "sftest-later-" + std::to_string(getpid()) + ".msg";
  OpenSet set(name);
  EXPECT_EQ(set.getStatus(), 3u);
  EXPECT_EQ(set.getCachedMsg(1), "Message file could not be opened");
  ASSERT_TRUE(ks::writeMessageFile(pathOf(name), {{1, "one"}}));
  // Registered by hand so that TearDown removes it.
  beside.push_back(pathOf(name));
  EXPECT_EQ(set.getCachedMsg(1), "Message file could not be opened");
  // The request that goes past the cache gives the same failure text, so the set itself does not
  // try the file again once opening has failed.
  EXPECT_EQ(set.getMessage(1, 106), "Message file could not be opened");
}

// Each aquire adds a reference to the one object of that name, so the two calls here need two
// releases. instance only looks the object up and adds none. The language name is matched without
// regard to case, so GERMAN serves a de_DE user.
TEST_F(StartupTest, MessageObjectPicksTheUsersLanguage) {
  const std::string english = pathOf(messageFile({{1, "Hello %1"}}));
  const std::string german = pathOf(messageFile({{1, "Hallo %1"}}));
  setenv("LANG", "de_DE.UTF-8", 1);
  EFMessage::aquire("greetings")->addMessageFile("English", english.c_str());
  EFMessage::aquire("greetings")->addMessageFile("GERMAN", german.c_str());
  EFMessage* message = EFMessage::instance("greetings");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->getMessage(1, 105, "Welt", 106), "Hallo Welt");
  EFMessage::release("greetings");
  EXPECT_EQ(EFMessage::instance("greetings"), message) << "one reference left";
  EFMessage::release("greetings");
  EXPECT_EQ(EFMessage::instance("greetings"), nullptr);
  EFMessage::release("greetings");  // not registered: nothing
  EXPECT_FALSE(ks::servicesStarted());
}

// The user's language is German but only English files are added, so English is used. The first
// instance call comes before any file is added and raises; that must not stop a later call from
// succeeding.
TEST_F(StartupTest, MessageObjectFallsBackToEnglish) {
  const std::string a = pathOf(messageFile({{1, "from a"}}));
  const std::string b = pathOf(messageFile({{1, "from b"}}));
  setenv("LANG", "de_DE.UTF-8", 1);
  EFMessage* message = EFMessage::aquire("fallback");
  try {
    EFMessage::instance("fallback");
    FAIL() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_EQ(e->text, "No message files have been setup.");
    delete e;
  }
  message->addMessageFile("English", a.c_str());
  // The two spellings name the same language, so this second file is ignored and the text comes
  // from the first.
  message->addMessageFile("ENGLISH", b.c_str());
  ASSERT_EQ(EFMessage::instance("fallback"), message) << "a second try after the failed one";
  EXPECT_EQ(message->getMessage(1, 106), "from a") << "the first file of a language stays";
  EXPECT_EQ(EFMessage::severity(0), efError);
  EFMessage::release("fallback");
}

TEST_F(StartupTest, MessageObjectWithoutUsableFilesRaises) {
  EFMessage* message = EFMessage::aquire("broken");
  message->addMessageFile("english", folder.file("missing.msg").c_str());
  try {
    EFMessage::instance("broken");
    FAIL() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_EQ(e->text, "Unable to open message file " + folder.file("missing.msg"));
    EXPECT_EQ(e->errorCode, 541535609);
    delete e;
  }
  // The failed opening leaves the object registered, so its reference still has to be given back
  // here.
  EFMessage::release("broken");
  // The unary plus turns each lambda into a plain function pointer; without it the three would
  // have different types and could not stand in one list. All three entry points must refuse a
  // null name.
  for (auto call : {+[] { EFMessage::aquire(nullptr); }, +[] { EFMessage::release(nullptr); },
                    +[] { EFMessage::instance(nullptr); }}) {
    try {
      call();
      FAIL() << "no raise";
    } catch (ExGeneric* e) {
      EXPECT_EQ(e->text, "No message name.");
      delete e;
    }
  }
  // An unknown name is not an error: instance gives null, while a null name raises.
  EXPECT_EQ(EFMessage::instance("never-acquired"), nullptr);
  EXPECT_FALSE(ks::servicesStarted());
}

}  // namespace
