#pragma once
// The designer's string table (fgwDevStudioStrings.txt beside the program) and its pictures.
#include <cstdint>
#include <stdexcept>
#include <string>

class QPixmap;

namespace modResources {

// A string or picture that the program's resources do not hold; also a table that cannot be
// read. The designer's handlers show what() as the failure's description.
class ResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Loads the table from path in place of the one beside the program; throws ResourceError when
// the file cannot be read or holds a malformed line (the table loaded before stays).
void LoadStringTable(const std::string& path);
// The path read by default: the program's folder followed by fgwDevStudioStrings.txt.
std::string DefaultStringTablePath();

// The text of string id; the table beside the program is read on first use. Throws
// ResourceError when the table has no such string.
std::string LoadResString(int32_t id);

// The program's icon resource id (142, 144 and 145: the error dialog's pictures) drawn at
// size x size pixels; throws ResourceError for any other id.
QPixmap LoadResIcon(int32_t id, int32_t size);

}  // namespace modResources
