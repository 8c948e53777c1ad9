#pragma once
// What the designer's tests share: the string table of the programs folder, read before the
// first test, and a fixture whose message boxes and modal forms are scripted and recorded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "shell/modDebug.h"
#include "shell/modResources.h"

namespace designertest {

class StringTableEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override { modResources::LoadStringTable(FG_PROGRAMS_DIR "/fgwDevStudioStrings.txt"); }
};

inline const bool kStringTableRegistered =
    (::testing::AddGlobalTestEnvironment(new StringTableEnvironment), true);

class ScriptedUser : public ::testing::Test {
 protected:
  void SetUp() override { platform::msgbox::setBackend(user_); }
  void TearDown() override { platform::msgbox::setBackend(nullptr); }

  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user_ =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
};

// The texts of the trace lines written while it lives (without the program's name and CR LF).
class TraceCapture {
 public:
  TraceCapture() {
    modDebug::SetTraceSink([this](const std::string& line) {
      const size_t arrow = line.find("-->  ");
      std::string text = arrow == std::string::npos ? line : line.substr(arrow + 5);
      if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
      texts.push_back(text);
    });
  }
  ~TraceCapture() { modDebug::SetTraceSink({}); }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  std::vector<std::string> texts;
};

}  // namespace designertest
