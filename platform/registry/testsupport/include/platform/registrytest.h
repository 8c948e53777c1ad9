#pragma once
// For tests that read a hive's file itself: a hive's latest changes may sit in its log.
#include <cstdint>

#include "platform/registry.h"

namespace platform::registrytest {

// Writes the hive whole, with every change its log holds, and removes the log; nothing to do
// without a log. A Registry status.
int32_t foldLog(Registry::Hive hive);

}  // namespace platform::registrytest
