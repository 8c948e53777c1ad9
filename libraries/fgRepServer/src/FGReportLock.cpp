#include "FGReportLock.h"

#include "CCOMutex.h"

namespace {

CCOMutex theReportMutex;
// Read and written only while theReportMutex is held.
bool theReportBusy = false;

class CFGMutexHold {
 public:
  explicit CFGMutexHold(CCOMutex& mutex) : mutex_(mutex) { mutex_.acquire(); }
  CFGMutexHold(const CFGMutexHold&) = delete;
  CFGMutexHold& operator=(const CFGMutexHold&) = delete;
  ~CFGMutexHold() {
    try {
      mutex_.release();
    } catch (...) {
    }
  }

 private:
  CCOMutex& mutex_;
};

}  // namespace

bool acquireReportLock() {
  CFGMutexHold hold(theReportMutex);
  if (theReportBusy) return false;
  theReportBusy = true;
  return true;
}

void releaseReportLock() {
  try {
    CFGMutexHold hold(theReportMutex);
    theReportBusy = false;
  } catch (...) {
    // The mutex itself failed: nothing more can be done from a guard.
  }
}
