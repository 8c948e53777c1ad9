#pragma once
// The designer's start-up: everything main does.

namespace modMain {

// Runs the designer to its end; the process's exit code.
int Main(int argc, char** argv);

}  // namespace modMain
