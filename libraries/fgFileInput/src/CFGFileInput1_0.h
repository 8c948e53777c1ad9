#pragma once

#include <cstdint>
#include <string>

#include "IFGFileInput.h"

class CFGInputStream;
class ICOErrorHandler;
class IFGExpression;
class IFGModel;

// Reads the body of format version 0001/0004 and builds the model through its own operations.
// Made for one load; owns none of its arguments. Model contract failures pass through read().
class CFGFileInput1_0 final : public IFGFileInput {
 public:
  CFGFileInput1_0(CFGInputStream& stream, IFGModel& model, ICOErrorHandler& handler)
      : stream_(stream), model_(model), handler_(handler) {}
  CFGFileInput1_0(const CFGFileInput1_0&) = delete;
  CFGFileInput1_0& operator=(const CFGFileInput1_0&) = delete;
  ~CFGFileInput1_0() = default;

  bool isVersion(const std::string& majorVersion, const std::string& minorVersion) const override;
  bool read() override;

 private:
  void readBody();
  void readCondition(IFGExpression& condition);
  void readBytes(char* out, size_t count);
  uint16_t readU16();
  uint32_t readU32();
  int16_t readI16();
  bool readFlag();
  std::string readString();
  uint32_t readCount();

  CFGInputStream& stream_;
  IFGModel& model_;
  [[maybe_unused]] ICOErrorHandler& handler_;
};
