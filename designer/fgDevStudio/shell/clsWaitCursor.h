#pragma once
// A scoped change of the application's mouse pointer: the pointer of its making comes back at its
// end, whichever way the procedure that made it ends.
#include <cstdint>

class clsWaitCursor {
 public:
  clsWaitCursor();
  ~clsWaitCursor();
  clsWaitCursor(const clsWaitCursor&) = delete;
  clsWaitCursor& operator=(const clsWaitCursor&) = delete;

  // The run time's pointer numbers: 0 default, 11 hourglass.
  void SetCursor(int32_t nPointer);
  void Restore();

 private:
  int32_t saved_;
};
