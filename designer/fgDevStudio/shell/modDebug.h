#pragma once
// TEMPORARY stand-in until the designer's trace module lands.
#include <string>
namespace modDebug {
void DebugTrace(const std::string& text);
}
