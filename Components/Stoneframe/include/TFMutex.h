#pragma once
// The framework's mutex. The default kind (false) may be locked again by its holder; a named
// mutex is shared by every process that uses the name, may be locked again by its holder too,
// and counts as acquired when its holder ended without unlocking it.
#include <string>

class TFMutex {
 public:
  explicit TFMutex(bool kindFlag = false);
  TFMutex(const std::string& name, bool kindFlag);
  TFMutex(const TFMutex&) = delete;
  TFMutex& operator=(const TFMutex&) = delete;
  // Failures are reported through the error handler, never thrown.
  ~TFMutex();

  // Makes this a named mutex, created or opened by name.
  TFMutex& operator=(const std::string& name);

  void lock();
  // Takes the mutex only when that needs no waiting. Never raises.
  bool tryLock();
  void unlock();

  bool isNamed() const { return named_; }

 private:
  void close() noexcept;

  void* handle_ = nullptr;
  bool kindFlag_ = false;
  bool named_ = false;
};
