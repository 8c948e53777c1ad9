#pragma once
// The pause between two attempts at the store's lock (999 ms, 60 attempts); tests shorten it.
#include <chrono>

namespace sfportableregistry {

std::chrono::milliseconds lockPause();
void setLockPause(std::chrono::milliseconds pause);

}  // namespace sfportableregistry
