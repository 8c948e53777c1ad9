#pragma once
// Where the shell's helpers send their debug trace lines. The designer's debug trace takes them
// once it is wired in; until then, and in tests that do not care, they go nowhere.
#include <functional>
#include <string>

namespace TraceSink {

using Sink = std::function<void(const std::string& text)>;

// Replaces the sink; an empty one drops every line.
void SetSink(Sink sink);
void Trace(const std::string& text);

}  // namespace TraceSink
