#pragma once
// An event of the services library: manual or automatic reset, signalled or not at first.
namespace platform::kessvc {
struct KesEvent;
}

class TFEvent {
 public:
  TFEvent(bool manualReset, bool initiallySignalled);
  TFEvent(const TFEvent&) = delete;
  TFEvent& operator=(const TFEvent&) = delete;
  ~TFEvent();

  bool wait();
  // 0 ms waits without limit; false when the time ran out.
  bool timedWait(unsigned long ms);
  void signal();
  void pulse();
  void reset();

 private:
  platform::kessvc::KesEvent* handle_ = nullptr;
};
