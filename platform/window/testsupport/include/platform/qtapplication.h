#pragma once
// Tests that need widgets link platform_window_testsupport: one QApplication for the whole test
// program, made before the first test on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
#include <chrono>
#include <functional>
#include <string>

namespace platform::test {

// Processes Qt events until condition holds or the deadline passes; the last answer.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(10));
// Processes the events that are pending now.
void processEvents();
// A folder under the build tree for the PNG screenshots of widget tests.
std::string artifactFolder();

}  // namespace platform::test
