#pragma once

#include <string>

#include "FCTestContext.h"

// A web context in memory that the report server serves.
class RSTestContext : public FCTestContext {
 public:
  RSTestContext() : FCTestContext("RSTestContext") {}

  RSTestContext& param(const std::string& name, const std::string& value) {
    parameters.emplace_back(name, value);
    return *this;
  }

  // Serves the context through the report server's entry point.
  bool serve();
};
