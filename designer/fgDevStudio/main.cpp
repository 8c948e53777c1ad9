/*
 * Program entry point: passes the command line to modMain::Main and returns its exit code.
 */
#include "shell/modMain.h"

int main(int argc, char** argv) { return modMain::Main(argc, argv); }
