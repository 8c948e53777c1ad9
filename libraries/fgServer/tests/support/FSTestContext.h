#pragma once

#include <string>
#include <utility>

#include "FCTestContext.h"

// A web context in memory that the application server serves.
class FSTestContext : public FCTestContext {
 public:
  FSTestContext() : FCTestContext("FSTestContext") {}
  FSTestContext(std::initializer_list<std::pair<std::string, std::string>> parameterList)
      : FCTestContext("FSTestContext", parameterList) {}

  FSTestContext& param(const std::string& name, const std::string& value) {
    parameters.emplace_back(name, value);
    return *this;
  }

  // Serves the context through the server's entry point.
  bool serve();
};

#include "IWBString.h"

// An IWBString that records what was assigned and how often.
class FSRecordingAssign : public IWBString {
 public:
  void assign(const char* value) override {
    ++calls;
    text = value;
  }
  int calls = 0;
  std::string text;
};
