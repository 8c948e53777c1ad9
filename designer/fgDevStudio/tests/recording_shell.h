#pragma once
// What the designer asks the desktop to open or start, recorded and answered with the code given.
#include <cstdint>
#include <vector>

#include "platform/shellexec.h"

namespace designertest {

class RecordingShell final : public platform::ShellExec::Backend {
 public:
  int32_t execute(const platform::ShellExec::Request& request) override {
    requests.push_back(request);
    return answer;
  }
  std::vector<platform::ShellExec::Request> requests;
  int32_t answer = platform::ShellExec::Started;
};

}  // namespace designertest
