#pragma once
#include <memory>
#include <string>
#include <vector>
// The designer's start-up: everything main does.

class IMainWindow;

namespace modMain {

// Runs the designer to its end; the process's exit code.
int Main(int argc, char** argv);

// The start once the Qt application and the apartment exist: the editors, the main window (kept
// in window), the new application dialog, the model the command line names or the last one, the tool
// windows the settings keep open. Failures pass to the caller.
void StartDesigner(std::unique_ptr<IMainWindow>& window);

// Makes sure the default application folder setting names a folder: when it is empty, the
// folder DriveRoot() + "Fieldgate Apps", made when missing (one level); a failure is only traced.
void CreateDefaultAppFolder();

// The model file the command line names: the first argument (the others are ignored), a bare
// name taken in the program's folder, in its long form; "" when there is none, and, after the
// error dialog with message 1041, when that file does not exist.
std::string ModelPathFromArguments(const std::vector<std::string>& arguments);

// The Dynamo Manager and the Script Manager release their buttons (12 and 13) on the main
// window's standard tool bar when they close.
void ConnectToolWindowButtons();

}  // namespace modMain
