#include "UFGFileInput.h"

#include <cstring>

#include "CCOLogicException.h"
#include "CFGFileInput1_0.h"
#include "CFGInputStream.h"
#include "FCMessageIds.h"
#include "ICOErrorHandler.h"
#include "UFCUtility.h"

namespace {
constexpr size_t kHeaderSize = 96;
constexpr char kMagic[] = "FG-1234567890-FG";
constexpr size_t kMagicSize = sizeof kMagic - 1;
constexpr size_t kMajorVersionOffset = 64;
constexpr size_t kMinorVersionOffset = 68;
constexpr size_t kVersionSize = 4;

bool fail(ICOErrorHandler& handler, uint32_t id, const std::string& path) {
  UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, id, path.c_str());
  return false;
}
}  // namespace

bool UFGFileInput::load(const std::string& path, IFGModel& model, ICOErrorHandler& handler) {
  if (!UFCUtility::fileExists(path)) return fail(handler, IDS_FILE_NOT_FOUND, path);
  CFGInputStream stream;
  if (!stream.open(path)) return fail(handler, IDS_FILE_OPEN_FAILED, path);

  char header[kHeaderSize];
  if (stream.read(header, kHeaderSize) != kHeaderSize) {
    return fail(handler, IDS_MODEL_HEADER_INVALID, path);
  }
  if (std::memcmp(header, kMagic, kMagicSize) != 0) {
    return fail(handler, IDS_MODEL_HEADER_INVALID, path);
  }
  const std::string majorVersion(header + kMajorVersionOffset, kVersionSize);
  const std::string minorVersion(header + kMinorVersionOffset, kVersionSize);

  CFGFileInput1_0 reader1_0(stream, model, handler);
  IFGFileInput* readers[] = {&reader1_0};
  IFGFileInput* reader = nullptr;
  for (IFGFileInput* candidate : readers) {
    if (!candidate->isVersion(majorVersion, minorVersion)) continue;
    reader = candidate;
    break;
  }
  if (reader == nullptr) return fail(handler, IDS_MODEL_VERSION_UNSUPPORTED, path);

  bool complete = false;
  try {
    complete = reader->read();
  } catch (const CCOLogicException&) {
    // The file breaks the model's rules (a duplicate name, a setting naming no page): damaged.
    complete = false;
  }
  if (!complete) return fail(handler, IDS_MODEL_READ_FAILED, path);
  return true;
}
