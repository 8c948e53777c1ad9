#pragma once
// The designer's start-up: everything main does.

namespace modMain {

// Runs the designer to its end; the process's exit code.
int Main(int argc, char** argv);

// Makes sure the default application folder setting names a folder: when it is empty, the
// folder DriveRoot() + "Fieldgate Apps", made when missing (one level); a failure is only traced.
void CreateDefaultAppFolder();

}  // namespace modMain
