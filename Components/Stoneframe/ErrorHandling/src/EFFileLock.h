#pragma once
// An exclusive lock on a whole open file, shared with other processes and with other open file
// descriptions of this process (open-file-description locks). It belongs to its descriptor:
// closing the descriptor releases it.
#include "ExGeneric.h"
#include "platform/syserr.h"

namespace eflock {

// Waits as long as it takes. False with errno set on failure.
bool lockWrite(int fd);
bool unlock(int fd);

// Runs append, which says whether it wrote, with fd locked for writing. An ExGeneric* it throws
// comes back in failure, to be reported once the file is free again (the report may pass
// through the logger that is writing); any other exception counts as not written.
template <class Append>
bool appendLocked(int fd, ExGeneric*& failure, Append&& append) {
  failure = nullptr;
  if (!lockWrite(fd)) {
    platform::setLastErrorFromErrno();
    return false;
  }
  bool written = false;
  try {
    written = append();
  } catch (ExGeneric* e) {
    failure = e;
  } catch (...) {
    written = false;
  }
  unlock(fd);
  return written;
}

}  // namespace eflock
