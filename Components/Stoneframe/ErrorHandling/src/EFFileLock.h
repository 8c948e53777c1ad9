#pragma once
// An exclusive lock on a whole open file, shared with other processes and with other open file
// descriptions of this process (open-file-description locks). It belongs to its descriptor:
// closing the descriptor releases it.
namespace eflock {

// Waits as long as it takes. False with errno set on failure.
bool lockWrite(int fd);
bool unlock(int fd);

}  // namespace eflock
