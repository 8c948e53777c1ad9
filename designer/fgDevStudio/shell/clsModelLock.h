#pragma once
// "Open in another designer": a designer that has a model open holds a write lock on a lock file
// beside it (the model file's name with a leading "." and ".lock" added) from open to close.
// The lock belongs to the open file description, so the system drops it when the holder ends,
// however it ends; a lock file left behind by a crash holds nothing.
#include <string>

class clsModelLock {
 public:
  clsModelLock() = default;
  ~clsModelLock() { Release(); }
  clsModelLock(const clsModelLock&) = delete;
  clsModelLock& operator=(const clsModelLock&) = delete;

  // The lock file of a model file.
  static std::string LockFilePath(const std::string& modelPath);
  // True when another holder (another designer) has the model's lock.
  static bool IsHeldElsewhere(const std::string& modelPath);

  // Takes the model's lock, giving up one held before; false when another holder has it. Where
  // no lock file can be made it holds nothing and answers true.
  bool Acquire(const std::string& modelPath);
  // Gives the lock up and removes the lock file; nothing when none is held.
  void Release();
  bool IsHeld() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string lockPath_;
};
