/*
 * Fetches at most one chunk of a blob through the database layer, opening, reading and closing it
 * in one call, and returns a fixed error text when the open or the read fails.
 */
#include "UFDTextBlob.h"

#include <vector>

#include "UFDDmsEnvironment.h"
#include "platform/qorvat.h"

namespace qv = platform::qorvat;

namespace {
constexpr int32_t kBlobChunk = 4096;
}

std::string UFDTextBlob::read(uint32_t blob, ICOErrorHandler& handler, bool& failed) {
  failed = false;
  if (!UFDDmsEnvironment::ensure(handler)) return std::string();
  qv::Environment* env = UFDDmsEnvironment::block();
  if (!UFDDmsEnvironment::check(qv::openBlob(env, blob, 0, 0), ICOErrorHandler::ecoWarning, handler)) {
    failed = true;
    return "[Error - Text Blob]";
  }
  std::vector<char> buffer(kBlobChunk);
  int32_t count = 0;
  const bool read = UFDDmsEnvironment::check(qv::readBlob(env, blob, kBlobChunk, &count, buffer.data()),
                                             ICOErrorHandler::ecoWarning, handler);
  // Closed before the read's result is looked at, so that a failed read does not leave the blob
  // open.
  qv::closeBlob(env, blob);
  if (!read) {
    failed = true;
    return "[Error - Text Blob]";
  }
  // The count is held within 0 to 4096, the size of the buffer the string is built from.
  if (count < 0) count = 0;
  if (count > kBlobChunk) count = kBlobChunk;
  return std::string(buffer.data(), static_cast<size_t>(count));
}
