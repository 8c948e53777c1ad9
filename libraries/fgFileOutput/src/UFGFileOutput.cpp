#include "UFGFileOutput.h"

#include <cstdint>

#include "CFGModelBodyWriter.h"
#include "CFGOutputFile.h"
#include "FCMessageIds.h"
#include "ICOErrorHandler.h"
#include "IFGModel.h"
#include "UFCUtility.h"

namespace {
bool fail(ICOErrorHandler& handler, uint32_t id, const std::string& path) {
  UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, id, path.c_str());
  return false;
}

// One more, wrapping around as the 32-bit field of the file does.
int32_t raised(int32_t revision) {
  return static_cast<int32_t>(static_cast<uint32_t>(revision) + 1u);
}
}  // namespace

bool UFGFileOutput::store(const std::string& path, IFGModel& model, ICOErrorHandler& handler) {
  // The old file stays in place until the new one is complete: a failed store loses nothing.
  CFGOutputFile file;
  if (!file.create(path)) return fail(handler, IDS_FILE_OPEN_FAILED, path);
  CFGModelBodyWriter writer(file, model);
  if (!writer.writeHeader()) return fail(handler, IDS_MODEL_WRITE_FAILED, path);
  const int32_t revision = raised(model.getRevision());
  if (!writer.writeBody(revision) || !file.commit()) {
    return fail(handler, IDS_MODEL_WRITE_FAILED, path);
  }
  model.setRevision(revision);
  return true;
}
