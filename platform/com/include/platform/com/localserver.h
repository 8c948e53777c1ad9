#pragma once
// The program side of a local server: started by CoCreateInstance from a "LocalServer32" command
// line (with "-Embedding" appended), it makes one object with its class factory and answers
// late-bound calls on it, and on every object its calls hand out, until the client disconnects.
#include "platform/com/unknown.h"

namespace platform {

// True when this process was started as a local server (the client's socket is present).
bool startedAsLocalServer();
// Serves until the client goes; returns the process exit code (0 after a normal disconnect).
int runLocalServer(IClassFactory* factory);

}  // namespace platform
