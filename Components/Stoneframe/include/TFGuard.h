#pragma once
// Holds a TFMutex from construction to destruction, with an early unlock and a re-lock.
class TFMutex;

class TFGuard {
 public:
  explicit TFGuard(TFMutex& mutex);
  TFGuard(const TFGuard&) = delete;
  TFGuard& operator=(const TFGuard&) = delete;
  ~TFGuard();

  void lock();
  void unlock();

 private:
  TFMutex& mutex_;
  bool locked_ = false;
};
