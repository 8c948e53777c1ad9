#pragma once
// The pause between two status reads of a waiting start or stop (one second); tests shorten it.
#include <chrono>

namespace sfservicectrl {

std::chrono::milliseconds waitStep();
void setWaitStep(std::chrono::milliseconds step);

}  // namespace sfservicectrl
