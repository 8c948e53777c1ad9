// Window subclassing: the property list's bookkeeping, the order of clients and of the previous
// procedure, restoring the procedure, the errors, and calls by dispatch identifier.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/qtapplication.h"
#include "platform/window.h"
#include "subclasser_fixture.h"

namespace {

using platform::WindowHandle;

// The window procedure is a plain function without user data, so it reaches the running test's log
// through this pointer. SetUp points it at the fixture's log_, where the clients write too, so
// that one list shows the order of clients and previous procedure. TearDown sets it back to null
// before log_ is destroyed.
std::vector<std::string>* g_log = nullptr;

// The window's procedure before subclassing: logs "old" and answers 100.
int32_t oldProcedure(WindowHandle, uint32_t, uint32_t, int32_t) {
  // Without a running test there is no log; the answer stays the same and only the entry is
  // dropped.
  if (g_log != nullptr) g_log->push_back("old");
  // No client in these tests answers 100, so this result shows that the previous procedure had the
  // last word.
  return 100;
}

// Each test gets a window whose procedure is already oldProcedure, and a GSubClass to attach
// clients with. Clients made by attach() are detached and released in TearDown; a client a test
// makes with new is the test's own to release.
class SubClassTest : public SubClasserLibrary {
 protected:
  void SetUp() override {
    SubClasserLibrary::SetUp();
    g_log = &log_;
    widget_ = std::make_unique<QWidget>();
    window_ = platform::windowHandle(widget_.get());
    // This has to precede the first AttachMessage, which takes the procedure it finds as the one
    // to call and later to restore.
    platform::setWindowProcedure(window_, oldProcedure);
    subclass_ = create<GSubClass>(CLSID_GSubClass, IID_GSubClass);
    ASSERT_NE(subclass_, nullptr);
  }
  // The order matters: registrations go while the window and subclass_ still exist, then the
  // clients' references, then the component's object. The base class comes last because it expects
  // DllCanUnloadNow to answer S_OK, which an object still alive would prevent.
  void TearDown() override {
    // A test may have detached some of these already; detaching what is not registered answers
    // S_OK and changes nothing. Releasing waits for a second loop because one client can be listed
    // for two messages.
    for (auto& [client, message] : attached_) subclass_->DetachMessage(client, window_, message);
    for (auto& [client, message] : attached_) client->Release();
    attached_.clear();
    subclass_->Release();
    widget_.reset();
    g_log = nullptr;
    SubClasserLibrary::TearDown();
  }
  // The client's first reference passes to its entry in attached_, so the returned pointer is
  // borrowed and needs no Release from the test.
  TestClient* attach(const std::string& name, int32_t response, int32_t answer, int32_t message = 0x400) {
    auto* client = new TestClient(name, &log_, response, answer);
    EXPECT_EQ(subclass_->AttachMessage(client, window_, message), S_OK);
    attached_.emplace_back(client, message);
    return client;
  }
  // Each entry owns one reference to its client, also when the same client is listed twice.
  std::vector<std::pair<TestClient*, int32_t>> attached_;
  std::vector<std::string> log_;
  std::unique_ptr<QWidget> widget_;
  WindowHandle window_ = 0;
  GSubClass* subclass_ = nullptr;
};

TEST_F(SubClassTest, BookkeepingUsesTheNamedPropertiesOfTheWindow) {
  // A fixed handle lets the test spell out the property names, which are built from the handle and
  // the message number.
  QWidget window1234;
  ASSERT_TRUE(platform::assignWindowHandle(&window1234, 1234));
  const int32_t previous = platform::windowProcedureValue(1234);
  auto* first = new TestClient("a", &log_, emrConsume, 1);
  auto* second = new TestClient("b", &log_, emrConsume, 2);
  ASSERT_EQ(subclass_->AttachMessage(first, 1234, 5), S_OK);
  using List = std::vector<std::pair<std::string, int32_t>>;
  const List one = platform::windowProperties(1234);
  ASSERT_EQ(one.size(), 4u);
  // "1234" holds the previous procedure, "C1234" the window's registrations, "1234#5C" those for
  // message 5, and "1234#5#1" the first client. The comparison goes by index, so the order in
  // which they are set counts as well.
  EXPECT_EQ(one[0], (std::pair<std::string, int32_t>{"1234", previous}));
  EXPECT_EQ(one[1], (std::pair<std::string, int32_t>{"C1234", 1}));
  EXPECT_EQ(one[2], (std::pair<std::string, int32_t>{"1234#5C", 1}));
  EXPECT_EQ(one[3].first, "1234#5#1");
  // The token's value is not fixed; the test keeps it only to tell the two clients apart after the
  // list moves up.
  const int32_t firstToken = one[3].second;
  EXPECT_NE(firstToken, 0);

  ASSERT_EQ(subclass_->AttachMessage(second, 1234, 5), S_OK);
  EXPECT_EQ(platform::windowProperty(1234, "C1234"), 2);
  EXPECT_EQ(platform::windowProperty(1234, "1234#5C"), 2);
  const int32_t secondToken = platform::windowProperty(1234, "1234#5#2");
  EXPECT_NE(secondToken, firstToken);
  EXPECT_NE(secondToken, 0);

  // Detaching the first moves the second up one place.
  ASSERT_EQ(subclass_->DetachMessage(first, 1234, 5), S_OK);
  EXPECT_EQ(platform::windowProperty(1234, "1234#5#1"), secondToken);
  // The vacated last place is removed rather than set to zero.
  EXPECT_FALSE(platform::hasWindowProperty(1234, "1234#5#2"));
  EXPECT_EQ(platform::windowProperty(1234, "1234#5C"), 1);
  EXPECT_EQ(platform::windowProperty(1234, "C1234"), 1);

  // The last registration puts the previous procedure back; the message's count stays at 0.
  ASSERT_EQ(subclass_->DetachMessage(second, 1234, 5), S_OK);
  EXPECT_EQ(platform::windowProcedureValue(1234), previous);
  // Comparing the whole list also shows that "1234" and "C1234" are gone.
  EXPECT_EQ(platform::windowProperties(1234), (List{{"1234#5C", 0}}));
  first->Release();
  second->Release();
}

TEST_F(SubClassTest, OneClientForTwoMessagesCountsTwice) {
  const int32_t previous = platform::windowProcedureValue(window_);
  TestClient* client = attach("a", emrConsume, 1, 0x400);
  auto* same = client;
  // The second entry in attached_ will release the client again in TearDown, so it needs a
  // reference of its own.
  same->AddRef();
  ASSERT_EQ(subclass_->AttachMessage(same, window_, 0x401), S_OK);
  attached_.emplace_back(same, 0x401);
  const std::string count = "C" + std::to_string(window_);
  EXPECT_EQ(platform::windowProperty(window_, count), 2);
  ASSERT_EQ(subclass_->DetachMessage(client, window_, 0x400), S_OK);
  // The window's count has only dropped from 2 to 1, so the replaced procedure must stay for
  // message 0x401.
  EXPECT_NE(platform::windowProcedureValue(window_), previous);
  ASSERT_EQ(subclass_->DetachMessage(client, window_, 0x401), S_OK);
  EXPECT_EQ(platform::windowProcedureValue(window_), previous);
  EXPECT_FALSE(platform::hasWindowProperty(window_, count));
}

struct OrderCase {
  std::vector<int32_t> responses;  // of the clients, in registration order
  std::vector<std::string> calls;
  int32_t result;
};

// The first client's emrPreprocess runs the previous procedure ahead of all clients, and the last
// client's emrPostProcess runs it after them, unless it has run already. Whoever runs last gives
// the result: with {emrPreprocess, emrPostProcess} the calls are old, c0, c1 and the result is
// c1's 10 + 1 = 11. A first client's emrPostProcess has no effect when another follows it.
TEST_F(SubClassTest, ThePreviousProcedureRunsBeforeInsteadOrAfterAsTheClientsAnswer) {
  const OrderCase cases[] = {
      {{}, {"old"}, 100},
      {{emrPreprocess}, {"old", "c0"}, 10},
      {{emrPostProcess}, {"c0", "old"}, 100},
      {{emrConsume}, {"c0"}, 10},
      {{emrPreprocess, emrPostProcess}, {"old", "c0", "c1"}, 11},
      {{emrConsume, emrPostProcess}, {"c0", "c1", "old"}, 100},
      {{emrPostProcess, emrConsume}, {"c0", "c1"}, 11},
      {{emrPreprocess, emrConsume, emrPreprocess}, {"old", "c0", "c1", "c2"}, 12},
  };
  for (const OrderCase& c : cases) {
    for (size_t i = 0; i < c.responses.size(); ++i)
      attach("c" + std::to_string(i), c.responses[i], 10 + static_cast<int32_t>(i));
    log_.clear();
    EXPECT_EQ(platform::sendMessage(window_, 0x400, 1, 2), c.result);
    EXPECT_EQ(log_, c.calls);
    // Taking every client off restores the previous procedure, so the next case starts from a
    // window that is not subclassed.
    for (auto& [client, message] : attached_) {
      subclass_->DetachMessage(client, window_, message);
      client->Release();
    }
    // The references are gone by now; entries left here would be released a second time in
    // TearDown.
    attached_.clear();
  }
}

// The client says emrConsume until its WindowProc has run and emrPostProcess from then on. An
// answer read only beforehand would end with the client's 1 instead of 100.
TEST_F(SubClassTest, TheLastClientIsAskedForPostProcessingAfterItsWindowProc) {
  TestClient* client = attach("a", emrConsume, 1);
  client->responseAfter = emrPostProcess;
  EXPECT_EQ(platform::sendMessage(window_, 0x400, 0, 0), 100);
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "old"}));
}

TEST_F(SubClassTest, AClientLeavingDuringADispatchSkipsNobodyElse) {
  TestClient* a = attach("a", emrConsume, 1);
  TestClient* b = attach("b", emrConsume, 2);
  TestClient* c = attach("c", emrConsume, 3);
  // a leaves while it is being called: b and c, now one place up, are still called.
  a->inside = [&] { subclass_->DetachMessage(a, window_, 0x400); };
  // The client can detach inside its own call because attached_ still holds a reference to it. The
  // result is 3, the answer of c, which ran last.
  EXPECT_EQ(platform::sendMessage(window_, 0x400, 0, 0), 3);
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "b", "c"}));
  // b takes c off before c's turn: c is not called, and the message goes to the previous
  // procedure in c's stead.
  log_.clear();
  a->inside = nullptr;
  b->inside = [&] { subclass_->DetachMessage(c, window_, 0x400); };
  // Only b and c are registered at the start. Although b answers 2 and asks to consume, the result
  // is 100, because the last client never got its turn.
  EXPECT_EQ(platform::sendMessage(window_, 0x400, 0, 0), 100);
  EXPECT_EQ(log_, (std::vector<std::string>{"b", "old"}));
  // A last client that leaves is still asked for its post-processing answer.
  log_.clear();
  b->inside = [&] { subclass_->DetachMessage(b, window_, 0x400); };
  // The earlier dispatches have left b marked as having run, so it gives this answer from the
  // start of the next dispatch, not only after its WindowProc.
  b->responseAfter = emrPostProcess;
  EXPECT_EQ(platform::sendMessage(window_, 0x400, 0, 0), 100);
  EXPECT_EQ(log_, (std::vector<std::string>{"b", "old"}));
}

TEST_F(SubClassTest, CurrentMessageAndTheOldProcedureAreTheThreadsLast) {
  int32_t seen = 0;
  int32_t old = 0;
  TestClient* client = attach("a", emrConsume, 1, 0x405);
  client->inside = [&] {
    subclass_->get_CurrentMessage(&seen);
    // The client calls the previous procedure itself and gets its 100 in old, while its own answer
    // to the message remains 1.
    subclass_->CallOldWindowProc(window_, 0x405, 0, 0, &old);
  };
  platform::sendMessage(window_, 0x405, 0, 0);
  EXPECT_EQ(seen, 0x405);
  EXPECT_EQ(old, 100);
  // Outside a dispatch the last message stays.
  int32_t after = 0;
  subclass_->get_CurrentMessage(&after);
  EXPECT_EQ(after, 0x405);
  // A message without clients goes to the previous procedure unchanged.
  log_.clear();
  // The window is still subclassed for 0x405, so this message does pass through the component and
  // finds no client there.
  EXPECT_EQ(platform::sendMessage(window_, 0x406, 0, 0), 100);
  EXPECT_EQ(log_, std::vector<std::string>{"old"});
}

TEST_F(SubClassTest, FailedChecksRaiseTheirErrorsAndChangeNothing) {
  auto* client = new TestClient("a", &log_, emrConsume, 1);
  // The failure code is the error number added to 0x80040000: 13083 is 0x331B, giving 0x8004331B.
  // The sum is unsigned, hence the cast to the signed HRESULT.
  EXPECT_EQ(subclass_->AttachMessage(client, 987654, 5), static_cast<HRESULT>(0x80040000u + 13083));
  EXPECT_EQ(lastError(), (std::pair<std::string, std::string>{"Invalid window", "fgwSubClasser.WindowProc"}));

  ASSERT_EQ(subclass_->AttachMessage(client, window_, 5), S_OK);
  const auto before = platform::windowProperties(window_);
  // The same client counts as a duplicate too: one client can hold a message of a window only
  // once.
  EXPECT_EQ(subclass_->AttachMessage(client, window_, 5), static_cast<HRESULT>(0x80040000u + 13082));
  EXPECT_EQ(lastError().first, "Message already handled by another class");
  EXPECT_EQ(platform::windowProperties(window_), before);

  // Detaching what is not registered changes nothing and raises nothing.
  auto* stranger = new TestClient("s", &log_, emrConsume, 1);
  // Three different misses: a client that is not registered, a message without registrations and a
  // handle without a window.
  EXPECT_EQ(subclass_->DetachMessage(stranger, window_, 5), S_OK);
  EXPECT_EQ(subclass_->DetachMessage(client, window_, 6), S_OK);
  EXPECT_EQ(subclass_->DetachMessage(client, 987654, 5), S_OK);
  EXPECT_EQ(platform::windowProperties(window_), before);
  EXPECT_EQ(subclass_->DetachMessage(client, window_, 5), S_OK);
  client->Release();
  stranger->Release();
}

// A child process inherits the parent's window table with fork, but not its windows.
TEST_F(SubClassTest, AWindowOfAnotherProcessIsRefused) {
  const auto before = platform::windowProperties(window_);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  // A failed expectation in the child would not reach the parent's test run, so the outcome
  // travels as the exit status: 0 when everything held, 1 otherwise.
  if (child == 0) {
    auto* client = new TestClient("a", &log_, emrConsume, 1);
    const bool refused = subclass_->AttachMessage(client, window_, 5) == static_cast<HRESULT>(0x80040000u + 13084) &&
                         lastError().first == "Can't modify external window" &&
                         platform::windowProperties(window_) == before &&
                         platform::windowProcedureValue(window_) == platform::procedureValue(oldProcedure);
    // _exit skips the exit handlers and static destructors copied from the parent, which would
    // otherwise run in the child too.
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(platform::windowProcessId(window_), static_cast<int32_t>(getpid()));
}

TEST_F(SubClassTest, MembersAnswerByDispatchIdentifier) {
  auto* client = new TestClient("a", &log_, emrConsume, 9);
  VARIANT args[3];
  for (VARIANT& v : args) VariantInit(&v);
  // Arguments last-first: iMsg, hwnd, iwp.
  args[0].vt = VT_I4;
  args[0].lVal = 0x410;
  args[1].vt = VT_I4;
  args[1].lVal = window_;
  args[2].vt = VT_DISPATCH;
  // The variant borrows the test's reference and is never cleared, so the Release at the end
  // remains the one that matches new.
  args[2].pdispVal = client;
  DISPPARAMS params = {args, nullptr, 3, 0};
  EXPECT_EQ(subclass_->Invoke(0x60030001, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  // The client's 9 shows that the call by identifier really registered it for 0x410.
  EXPECT_EQ(platform::sendMessage(window_, 0x410, 0, 0), 9);

  VARIANT current;
  VariantInit(&current);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(subclass_->Invoke(0x68030000, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &current, nullptr, nullptr), S_OK);
  EXPECT_EQ(current.vt, VT_I4);
  EXPECT_EQ(current.lVal, 0x410);

  // The failure convention through Invoke: the error's source and text arrive in the record.
  args[1].lVal = 987654;
  EXCEPINFO error{};
  // Invoke itself answers DISP_E_EXCEPTION; the component's own code is in scode.
  EXPECT_EQ(subclass_->Invoke(0x60030001, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &error, nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(error.scode, static_cast<HRESULT>(0x80040000u + 13083));
  EXPECT_EQ(platform::fromBstr(error.bstrSource), "fgwSubClasser.WindowProc");
  // The strings in the record belong to the caller and are freed here.
  platform::clearExcepInfo(&error);

  // With the valid window back in place, the same three arguments serve for detaching.
  args[1].lVal = window_;
  EXPECT_EQ(subclass_->Invoke(0x60030002, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(platform::sendMessage(window_, 0x410, 0, 0), 100);
  client->Release();
}

TEST_F(SubClassTest, QtInputReachesClientsAndAConsumingClientKeepsItFromQt) {
  QLineEdit edit;
  const WindowHandle handle = platform::windowHandle(&edit);
  auto* client = new TestClient("keys", &log_, emrConsume, 0);
  ASSERT_EQ(subclass_->AttachMessage(client, handle, platform::WM_CHAR), S_OK);
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(&edit, &x);
  EXPECT_EQ(log_, std::vector<std::string>{"keys"});
  EXPECT_EQ(edit.text(), "");
  ASSERT_EQ(subclass_->DetachMessage(client, handle, platform::WM_CHAR), S_OK);
  // The second key shows that typing works on this widget without the client, so the empty text
  // above was the client's doing.
  QKeyEvent y(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y");
  QApplication::sendEvent(&edit, &y);
  EXPECT_EQ(edit.text(), "y");
  client->Release();
}

}  // namespace
