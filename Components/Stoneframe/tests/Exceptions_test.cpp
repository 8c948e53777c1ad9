// Error records, exceptions, the exception manager and the raise path.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "../ErrorHandling/src/EFRaise.h"
#include "CaptureLogger.h"
#include "EFAssertFunction.h"
#include "EFError.h"
#include "EFErrorProtocol.h"
#include "EFSeverity.h"
#include "ExFile.h"
#include "ExGeneric.h"
#include "ExManager.h"
#include "ExMemory.h"

namespace {
// The flag is atomic because the replaced operator new reads it on whichever thread allocates,
// while a test sets and clears it.
std::atomic<bool> gFailAllocations{false};
}  // namespace

// While set, every allocation of this program fails.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // The check comes before malloc, so a set flag fails a request of any size, and the memory
  // really available does not matter.
  if (gFailAllocations) throw std::bad_alloc();
  // malloc(0) may return null, which the next line would take for exhaustion. Asking for one byte
  // gives a zero-size new the non-null pointer that C++ promises.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
// Both forms of delete are replaced along with new, because memory that came from malloc must go
// back through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Makes deletion visible: the destructor raises an int that belongs to the test, so that int must
// outlive the object. Tests hand such objects to the manager and read the count afterwards.
class Counted : public ExGeneric {
 public:
  explicit Counted(int* deletions) : deletions_(deletions) {}
  ~Counted() override { ++*deletions_; }

 private:
  int* deletions_;
};

// Overwrites the fields that differ by machine, process and thread, so that a whole report can be
// compared with fixed text.
void fixRecord(EFError& e) {
  e.host = "HOST1";
  e.processId = 4242;
  e.threadId = 77;
}

TEST(EFError, ReportTextGolden) {
  EFError e("Disk gone", -1);
  fixRecord(e);
  e.insertBacktrace("effilelog", 160, "EFFileLog::write");
  // A null description makes the call return false, yet the entry is still added: it appears as
  // number 2 in the report below, with nothing after "Desc.:".
  EXPECT_FALSE(e.insertBacktrace("caller", 7, nullptr));
  // The code is printed as an unsigned 32-bit number, so the -1 given above appears as 4294967295,
  // which is 2^32 - 1.
  EXPECT_EQ(e.getLogString(),
            "Error: 4294967295, Base Exception;\n"
            "Process ID: 4242; Thread: 77; Host: HOST1; Text: Disk gone;\n"
            "BackTrace Info: \n"
            "1. File Name: effilelog; Line#:160; Desc.:EFFileLog::write;\n"
            "2. File Name: caller; Line#:7; Desc.:;\n");
  // The golden text above has no user part while the field still holds "undefined". Once a user is
  // set, it follows the host and the text moves to a line of its own.
  e.user = "anna";
  EXPECT_NE(e.getLogString().find("Host: HOST1; User: anna;\nText: Disk gone;\n"), std::string::npos);
}

TEST(EFError, DefaultsAndCopies) {
  EFError e;
  EXPECT_EQ(e.text, "undefined");
  EXPECT_EQ(e.user, "undefined");
  EXPECT_EQ(e.errorCode, 0);
  EXPECT_FALSE(e.host.empty());
  EXPECT_LE(e.host.size(), 15u);
  EXPECT_EQ(e.processId, static_cast<uint32_t>(getpid()));
  EXPECT_EQ(e.threadId, static_cast<uint32_t>(gettid()));
  e.setText("first");
  e.insertBacktrace("f", 1, "one");
  EFError copy(e);
  copy.insertBacktrace("g", 2, "two");
  EXPECT_EQ(e.getLogString().find("2. "), std::string::npos) << "copies own their back-traces";
  EFError assigned;
  assigned = copy;
  // Self-assignment must keep the text and both back-trace entries. An operator that cleared its
  // target before copying would fail the comparison that follows.
  assigned = assigned;
  EXPECT_EQ(assigned.getLogString(), copy.getLogString());
}

TEST(Exceptions, Names) {
  EFError base;
  ExGeneric generic;
  ExFile file(0, 0);
  EXPECT_EQ(base.getExceptionName(), "Base Exception");
  EXPECT_EQ(generic.getExceptionName(), "Generic");
  EXPECT_EQ(file.getExceptionName(), "File");
  EXPECT_EQ(ExMemory::instance()->getExceptionName(), "Memory");
  EXPECT_FALSE(file.isKindOf(1));
  EXPECT_FALSE(generic.getErrorMessage("x", nullptr));
  EXPECT_NE(file.getLogString().find("Error: 0, File;\n"), std::string::npos);
  EXPECT_EQ(EFAssertFunction(0, nullptr, nullptr), 1);
  // Together the four severities fill the low four bits, so a logger's mask can pick any mix of
  // them with a bitwise test.
  EXPECT_EQ(efInformation | efWarning | efError | efFatal, 15);
}

TEST(ExMemory, OneStaticInstanceNoHeapCopies) {
  EXPECT_EQ(ExMemory::instance(), ExMemory::instance());
  // The new-expression is expected to yield null instead of a second object, so there is nothing
  // here to delete.
  EXPECT_EQ(new ExMemory(*ExMemory::instance()), nullptr);
  // Destroying the instance must not end its use: the next instance() call has to return a usable
  // object with its name and process id filled in.
  ExMemory::destroyInstance();
  EXPECT_EQ(ExMemory::instance()->getExceptionName(), "Memory");
  EXPECT_EQ(ExMemory::instance()->processId, static_cast<uint32_t>(getpid()));
}

TEST(RaisePath, RegistersAndThrowsThePointer) {
  try {
    // A pointer is thrown, not an object, so the handler must catch ExGeneric* and then dispose of
    // the exception through the manager or with delete.
    efRaise("Lock Failed.", 35, "tfmutex", 134);
    FAIL() << "no throw";
  } catch (ExGeneric* e) {
    EXPECT_TRUE(e->isRegistered());
    // A thread id of -1 asks for the newest exception of any thread.
    EXPECT_EQ(ExManager::instance()->getLastException(-1), e);
    EXPECT_EQ(e->text, "Lock Failed.");
    EXPECT_EQ(e->errorCode, 35);
    EXPECT_NE(e->getLogString().find("1. File Name: tfmutex; Line#:134; Desc.:Lock Failed.;\n"), std::string::npos);
    ExManager::instance()->removeException(e);
  }
  EXPECT_FALSE(ExManager::instance()->existsException(-1));
  try {
    efRaiseFile("No file", 0, "sffile", 9);
  } catch (ExGeneric* e) {
    // The handler catches by the base pointer, so the cast is what proves that the object behind
    // it is a file exception.
    EXPECT_NE(dynamic_cast<ExFile*>(e), nullptr);
    delete e;
  }
  EXPECT_FALSE(ExManager::instance()->existsException(-1)) << "deleting unlinks";
}

TEST(RaisePath, ThrowsTheMemoryExceptionWhenNothingCanBeAllocated) {
  // Makes sure the manager exists before allocation is switched off, so that creating it cannot be
  // what fails inside the window.
  ExManager::instance();
  // Built ahead for the same reason: turning a literal into a string argument might allocate
  // before efRaise even starts.
  const std::string text = "Lock Failed.";
  ExGeneric* caught = nullptr;
  // Between setting and clearing the flag there is just the raise and a pointer copy. The
  // expectations wait until afterwards, because gtest may allocate too.
  gFailAllocations = true;
  try {
    efRaise(text, 0, "tfmutex", 134);
  } catch (ExGeneric* e) {
    caught = e;
  }
  gFailAllocations = false;
  EXPECT_EQ(caught, ExMemory::instance());
  // The memory exception is thrown without being listed, so the handler has nothing to unlink and
  // must not delete it.
  EXPECT_FALSE(caught->isRegistered());
  EXPECT_FALSE(ExManager::instance()->existsException(-1));
  ExManager::instance()->removeException(caught);  // does nothing
}

TEST(ExManager, RegistrationCopiesAndDeletion) {
  ExManager* manager = ExManager::instance();
  EXPECT_FALSE(manager->existsException(-1));
  auto* first = new ExGeneric;
  manager->addException(first);
  EXPECT_TRUE(manager->existsException(-1));
  // Copying a listed exception gives an unlisted one. Deleting that copy must leave the original
  // in the list, which the next lookup checks.
  auto* copy = new ExGeneric(*first);
  EXPECT_FALSE(copy->isRegistered());
  delete copy;
  EXPECT_EQ(manager->getLastException(-1), first);
  ExGeneric assigned;
  assigned = *first;
  EXPECT_FALSE(assigned.isRegistered());
  *first = assigned;
  EXPECT_TRUE(first->isRegistered()) << "assignment keeps registration";
  delete first;
  EXPECT_FALSE(manager->existsException(-1));
  // This object lives on the stack and is in no list. Both calls must leave it alone, since
  // deleting it would be undefined behaviour.
  ExGeneric unlisted;
  manager->removeException(&unlisted);
  manager->unRegisterException(&unlisted);
}

TEST(ExManager, ThreadsNewestAndTransfer) {
  ExManager* manager = ExManager::instance();
  auto* a = new ExGeneric;
  auto* b = new ExGeneric;
  // Thread ids are set by hand before registration, so one test thread can stand for two: a and b
  // belong to thread 10, other to thread 20.
  a->threadId = 10;
  b->threadId = 10;
  auto* other = new ExGeneric;
  other->threadId = 20;
  manager->addException(a);
  manager->addException(b);
  manager->addException(other);
  // The newest match wins: b was added after a, and with -1 the thread is ignored, so other, added
  // last, is returned.
  EXPECT_EQ(manager->getLastException(10), b);
  EXPECT_EQ(manager->getLastException(-1), other);
  EXPECT_EQ(manager->getLastException(30), nullptr);
  EXPECT_FALSE(manager->existsException(30));
  manager->transferExceptions(a, b);  // same thread: nothing
  EXPECT_EQ(manager->getLastException(10), b);
  // The first argument gives the target thread and the second the source: a and b move from thread
  // 10 to 20. Their place in the list stays, so other is still the newest of thread 20.
  manager->transferExceptions(other, a);
  EXPECT_FALSE(manager->existsException(10));
  EXPECT_EQ(manager->getLastException(20), other);
  // Unregistering unlinks without deleting, so the test still owns b and deletes it itself.
  manager->unRegisterException(b);
  EXPECT_FALSE(b->isRegistered());
  delete b;
  manager->removeException(a);
  manager->removeException(other);
  EXPECT_FALSE(manager->existsException(-1));
}

TEST(ExManager, DestroyDeletesListedAndStartsAfresh) {
  int deletions = 0;
  ExManager::instance()->addException(new Counted(&deletions));
  ExManager::instance()->addException(new Counted(&deletions));
  ExManager::destroyInstance();
  EXPECT_EQ(deletions, 2);
  EXPECT_FALSE(ExManager::instance()->existsException(-1));
  // The first call destroys the manager that the check above created anew. The second finds none
  // and must do nothing.
  ExManager::destroyInstance();
  ExManager::destroyInstance();
}

TEST(ExManager, ReportsToTheDefaultLoggers) {
  CaptureLogger logger;
  // The protocol is given the address of a local logger, so the logger has to be removed again
  // before the test returns.
  EFErrorProtocol::instance()->insertLogger(&logger);
  int deletions = 0;
  auto* e = new Counted(&deletions);
  e->setText("boom");
  ExManager::instance()->addException(e);
  // With false the exception stays listed and alive, which is why it can be reported a second time
  // below.
  ExManager::instance()->reportException(e, false);
  ASSERT_EQ(logger.lines().size(), 1u);
  const CapturedLine line = logger.lines()[0];
  EXPECT_EQ(line.component, "ErrorHandler");
  EXPECT_EQ(line.severity, 4);
  EXPECT_NE(line.text.find("; Error: 0, Generic;\n"), std::string::npos) << line.text;
  // A report without back-trace entries ends in one line feed after "BackTrace Info: ". The second
  // line feed is the suffix added on reporting.
  const std::string tail = "BackTrace Info: \n\n";
  EXPECT_EQ(line.text.substr(line.text.size() - tail.size()), tail) << "report text then the suffix";
  EXPECT_EQ(line.text[0], ' ') << "the prefix begins with a blank";
  // With true the exception is deleted after its report, so e must not be used from here on.
  ExManager::instance()->reportException(e, true);
  EXPECT_EQ(deletions, 1);
  EXPECT_FALSE(ExManager::instance()->existsException(-1));
  EFErrorProtocol::instance()->removeLogger(&logger);
}

TEST(ExManager, ReportExceptionsKeepsOrClears) {
  CaptureLogger logger;
  EFErrorProtocol::instance()->insertLogger(&logger);
  auto* a = new ExGeneric;
  a->setText("A");
  auto* b = new ExGeneric;
  b->setText("B");
  ExManager::instance()->addException(a);
  ExManager::instance()->addException(b);
  std::string out;
  ExManager::instance()->reportExceptions(false, &out);
  // The output string receives the reports in order of registration, a before b, with nothing
  // between them.
  EXPECT_EQ(out, a->getLogString() + b->getLogString());
  EXPECT_EQ(logger.lines().size(), 2u);
  EXPECT_TRUE(ExManager::instance()->existsException(-1));
  // Without arguments both exceptions are reported once more, which makes 2 + 2 = 4 lines, and
  // then the list is cleared.
  ExManager::instance()->reportExceptions();
  EXPECT_EQ(logger.lines().size(), 4u);
  EXPECT_FALSE(ExManager::instance()->existsException(-1));
  EFErrorProtocol::instance()->removeLogger(&logger);
}

}  // namespace
