/*
 * Passes each trace line to one replaceable function, or drops it when none is set.
 */
#include "shell/TraceSink.h"

namespace TraceSink {

namespace {
Sink& currentSink() {
  static Sink sink;
  return sink;
}
}  // namespace

void SetSink(Sink sink) { currentSink() = std::move(sink); }

void Trace(const std::string& text) {
  if (currentSink()) currentSink()(text);
}

}  // namespace TraceSink
