#include "editors/metadata/clsFetchingProgress.h"

bool clsFetchingProgress::Tick() {
  tables_ = std::to_string(fetch_.FetchedTables());
  columns_ = std::to_string(fetch_.FetchedColumns());
  if (fetch_.FetchComplete()) return true;
  // A server that does not answer keeps its thread in the driver past the cancel.
  return cancelled_ && ++ticksSinceCancel_ >= kTicksAfterCancel;
}

void clsFetchingProgress::Cancel() {
  // Counted first: a cancel that fails to reach the fetch still bounds the wait.
  cancelled_ = true;
  fetch_.Cancel();
}
