#pragma once

// A manual-reset event: once signalled it stays signalled until reset. Starts not signalled.
// System refusals throw CCOLogicException; a wait that times out is an ordinary result.
class CCOEvent {
 public:
  // A failure to make the event shows at its first use, which then throws.
  CCOEvent();
  ~CCOEvent();
  CCOEvent(const CCOEvent&) = delete;
  CCOEvent& operator=(const CCOEvent&) = delete;

  void signal();
  void reset();
  // Releases the threads waiting at this moment, no others, and leaves the event reset.
  void signalThenReset();
  // True when the event is or becomes signalled within milliseconds; a negative time waits
  // without limit. A successful wait leaves the event signalled.
  bool wait(int milliseconds);

 private:
  struct Handle;
  Handle* handle_;
};
