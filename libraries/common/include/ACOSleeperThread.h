#pragma once

#include <atomic>
#include <thread>

// A housekeeping thread: it sleeps in steps of `step` ms, sees a stop request after each step and
// calls doWork once every `period` ms (counted in whole steps). An exception that escapes doWork
// is written to the event log and the thread goes on with the next period.
class ACOSleeperThread {
 public:
  ACOSleeperThread(int period, int step);
  // Stops a thread its owner forgot to stop, so that it never outlives the object.
  virtual ~ACOSleeperThread();
  ACOSleeperThread(const ACOSleeperThread&) = delete;
  ACOSleeperThread& operator=(const ACOSleeperThread&) = delete;

  // Throws CCOLogicException when already started; false when no thread could be made.
  bool start();
  // Throws CCOLogicException when not started or when called from doWork. Returns once the
  // thread has ended: within a step plus the work call in progress.
  void stop();
  // Asks a started thread to end after its current step and returns at once; stop still waits
  // for it. An owner of several threads asks them all first, so that they end together.
  void requestStop();
  bool isStarted() const;

 protected:
  virtual void doWork() = 0;

 private:
  void threadMethod();
  void callWork();

  std::thread thread_;
  std::atomic<bool> started_;
  std::atomic<bool> stopRequested_;
  int period_;
  int step_;
};
