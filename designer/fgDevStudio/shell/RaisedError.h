#pragma once
// A failure raised the designer's way: an error number, the source that raised it and a
// description. Callers that show errors read all three.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

class RaisedError : public std::runtime_error {
 public:
  RaisedError(int32_t number, std::string source, const std::string& description)
      : std::runtime_error(description), number_(number), source_(std::move(source)) {}

  int32_t number() const { return number_; }
  const std::string& source() const { return source_; }
  std::string description() const { return what(); }

 private:
  int32_t number_;
  std::string source_;
};
