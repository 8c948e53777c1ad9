#pragma once

#include <cstdint>
#include <string>

class CFGOutputFile;
class IFGExpression;
class IFGModel;

// Writes the header and the body of format version 0001/0004, field by field, big-endian.
class CFGModelBodyWriter {
 public:
  CFGModelBodyWriter(CFGOutputFile& file, const IFGModel& model) : file_(file), model_(model) {}
  CFGModelBodyWriter(const CFGModelBodyWriter&) = delete;
  CFGModelBodyWriter& operator=(const CFGModelBodyWriter&) = delete;

  bool writeHeader();
  // Writes the body with the given revision in place of the model's; false when the file
  // refused a write.
  bool writeBody(int32_t revision);

 private:
  void writeItems(int32_t revision);
  void writeCondition(const IFGExpression& condition);
  void writeBytes(const char* data, size_t count);
  void writeU16(uint16_t value);
  void writeU32(uint32_t value);
  void writeCount(size_t count);
  void writeString(const std::string& text);

  CFGOutputFile& file_;
  const IFGModel& model_;
};
