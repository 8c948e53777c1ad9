#pragma once
// The failures of the graph with the numbers its callers see.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace graphview {

// A failure with the number the control's callers see: 5 invalid argument, 457 key in use,
// 6 overflow, or the control's own 0x80040000.
class GraphError : public std::runtime_error {
 public:
  GraphError(int32_t number, const std::string& description) : std::runtime_error(description), number_(number) {}
  int32_t number() const { return number_; }

 private:
  int32_t number_;
};
constexpr int32_t kErrInvalidArgument = 5;
constexpr int32_t kErrOverflow = 6;
constexpr int32_t kErrKeyInUse = 457;

}  // namespace graphview
