#pragma once
// The framing of a hive's log: a header line naming the hive generation it belongs to, then one
// record per change, "<length> <checksum> <change>\n" with the length (in bytes) and the checksum
// of the change's text in eight hex digits each. A record cut short or damaged (a writer that died
// while appending) fails its length, its line end or its checksum, and ends the log there.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::hivelog {

std::string header(uint64_t generation);
// False unless bytes start with a whole header; else its generation and the offset after it.
bool readHeader(std::string_view bytes, uint64_t& generation, size_t& end);

std::string record(std::string_view text);
// The whole record at bytes' start: its text and its size; false for none or a torn one.
bool readRecord(std::string_view bytes, std::string_view& text, size_t& size);

}  // namespace platform::hivelog
