/*
 * Writes each trace text to stderr behind a fixed prefix.
 */
#include "shell/modDebug.h"

#include <cstdio>
namespace modDebug {
void DebugTrace(const std::string& text) { std::fprintf(stderr, "fgwDevStudio-->  %s\r\n", text.c_str()); }
}  // namespace modDebug
