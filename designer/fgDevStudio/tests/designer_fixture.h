#pragma once
// What the designer's tests share: the string table of the programs folder, read before the
// first test, and a fixture whose message boxes and modal forms are scripted and recorded.
#include <gtest/gtest.h>

#include <memory>

#include "platform/msgbox.h"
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

}  // namespace designertest
