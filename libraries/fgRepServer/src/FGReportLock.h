#pragma once

// The one report that runs in the process at a time.

// True when the caller now holds the report; false when another request does.
bool acquireReportLock();
// Gives the report up again. Only its holder calls it.
void releaseReportLock();

// Releases the report on every way out of the scope that acquired it.
class CFGReportLockGuard {
 public:
  CFGReportLockGuard() = default;
  CFGReportLockGuard(const CFGReportLockGuard&) = delete;
  CFGReportLockGuard& operator=(const CFGReportLockGuard&) = delete;
  ~CFGReportLockGuard() { releaseReportLock(); }
};
