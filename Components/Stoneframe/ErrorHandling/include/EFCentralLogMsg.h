#pragma once
// One record of the central log, and its reader. A record on disk: the tag ':' (0x3A), then the
// fields in the order below, numbers as 32-bit little-endian values, texts as a 32-bit
// little-endian length followed by that many bytes.
#include <cstdint>
#include <iosfwd>
#include <string>

class EFCentralLogMsg {
 public:
  EFCentralLogMsg() = default;
  ~EFCentralLogMsg() = default;

  // The record's bytes as the central log stores them.
  std::string toBytes() const;

  std::string machine = "undefined";
  int32_t processId = 0;
  std::string swid = "undefined";
  std::string text = "undefined";
  int32_t threadId = 0;
  int32_t severity = 4;
  std::string product = "undefined";
  std::string application = "undefined";
  std::string component = "undefined";
  std::string timestamp = "undefined";
};

// Reads the next record of a central log opened in binary mode. At the end of the file, or on a
// stream in error, the record keeps its values; a field cut off by the end keeps its value too.
// A tag other than ':' throws std::runtime_error.
std::istream& operator>>(std::istream& file, EFCentralLogMsg& msg);
