/*
 * Turns a model into the bytes of a model file: a fixed 96-byte header, then a body of
 * length-prefixed strings, counts and 16- and 32-bit numbers. The body carries no field names or
 * tags, so the order of the calls in writeItems is the format itself. Body writes go through
 * writeBytes, which throws when the file refuses, and writeBody turns that into false. Bytes reach
 * the CFGOutputFile's buffer first, so true here does not yet mean they are on disk.
 */
#include "CFGModelBodyWriter.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "CFGOStreamWriteException.h"
#include "CFGOutputFile.h"
#include "IFGDynamo.h"
#include "IFGDynamoMgr.h"
#include "IFGExpression.h"
#include "IFGExpressionPart.h"
#include "IFGLink.h"
#include "IFGModel.h"
#include "IFGPage.h"
#include "IFGScriptBlock.h"
#include "IFGScriptMgr.h"

namespace {
constexpr size_t kHeaderSize = 96;
constexpr int kBuildNumber = 506;

// Copies the text without its terminator. There is no bounds check: offset plus length must stay
// within kHeaderSize.
void putField(char* header, size_t offset, const char* text) {
  std::memcpy(header + offset, text, std::strlen(text));
}
}  // namespace

bool CFGModelBodyWriter::writeHeader() {
  // Zero-filling gives the gaps and the rest of each short field a defined value in the file.
  char header[kHeaderSize] = {};
  putField(header, 0, "FG-1234567890-FG");
  putField(header, 16, "FG");
  putField(header, 48, "1.0");
  putField(header, 64, "0001");
  putField(header, 68, "0004");
  char build[8];
  // Pads to four digits: 506 becomes "0506".
  std::snprintf(build, sizeof build, "%04d", kBuildNumber);
  putField(header, 72, build);
  return file_.write(header, kHeaderSize);
}

bool CFGModelBodyWriter::writeBody(int32_t revision) {
  try {
    writeItems(revision);
  } catch (const CFGOStreamWriteException&) {
    return false;
  }
  return true;
}

void CFGModelBodyWriter::writeBytes(const char* data, size_t count) {
  if (!file_.write(data, count)) throw CFGOStreamWriteException();
}

// High byte first, whatever the machine's own order: 300 is stored as 01 2c.
void CFGModelBodyWriter::writeU16(uint16_t value) {
  const char bytes[2] = {static_cast<char>(value >> 8), static_cast<char>(value)};
  writeBytes(bytes, sizeof bytes);
}

void CFGModelBodyWriter::writeU32(uint32_t value) {
  writeU16(static_cast<uint16_t>(value >> 16));
  writeU16(static_cast<uint16_t>(value));
}

void CFGModelBodyWriter::writeCount(size_t count) {
  // A count or length that does not fit the field cannot be stored faithfully.
  if (count > UINT32_MAX) throw CFGOStreamWriteException();
  writeU32(static_cast<uint32_t>(count));
}

// No terminator is stored, so an empty string is four zero bytes and embedded zero bytes survive.
void CFGModelBodyWriter::writeString(const std::string& text) {
  writeCount(text.size());
  writeBytes(text.data(), text.size());
}

void CFGModelBodyWriter::writeCondition(const IFGExpression& condition) {
  // getParts appends, so the vector must start empty for its size to be the count.
  std::vector<const IFGExpressionPart*> parts;
  condition.getParts(parts);
  writeCount(parts.size());
  for (const IFGExpressionPart* part : parts) {
    writeString(part->getVariable());
    writeU16(static_cast<uint16_t>(part->getRelationalOp()));
    writeString(part->getValue());
    // Written for the last part too, although no part follows it to be joined.
    writeU16(static_cast<uint16_t>(part->getLogicalOp()));
  }
}

void CFGModelBodyWriter::writeItems(int32_t revision) {
  // Comes from the caller because the model keeps its old revision until the file is committed.
  writeU32(static_cast<uint32_t>(revision));

  std::vector<const IFGPage*> pages;
  model_.getPages(pages);
  writeCount(pages.size());
  for (const IFGPage* page : pages) {
    writeString(page->getName());
    writeU16(static_cast<uint16_t>(page->getLeft()));
    writeU16(static_cast<uint16_t>(page->getTop()));
    writeString(page->getDescription());
  }

  writeString(model_.getDescription());
  writeString(model_.getReportToRun());
  const char deployable = model_.isDeployable() ? 1 : 0;
  writeBytes(&deployable, 1);
  writeString(model_.getEntryPage());
  writeString(model_.getExitPage());
  writeString(model_.getErrorPage());

  std::vector<const IFGLink*> links;
  model_.getLinks(links);
  writeCount(links.size());
  for (const IFGLink* link : links) {
    writeString(link->getFromPage());
    writeString(link->getToPage());
    writeCondition(*link->getCondition());
  }

  std::vector<const IFGScriptBlock*> blocks;
  model_.getScriptMgr()->getBlocks(blocks);
  writeCount(blocks.size());
  for (const IFGScriptBlock* block : blocks) {
    writeCondition(*block->getCondition());
    writeString(block->getScript());
  }

  std::vector<const IFGDynamo*> dynamos;
  model_.getDynamoMgr()->getDynamos(dynamos);
  writeCount(dynamos.size());
  for (const IFGDynamo* dynamo : dynamos) {
    // Collects addresses of the strings the getters refer to, so none is copied. A dynamo with
    // just the name "more" takes 48 bytes: eleven 4-byte lengths and four characters.
    for (const std::string* field :
         {&dynamo->getName(), &dynamo->getDescription(), &dynamo->getDSN(), &dynamo->getUserID(),
          &dynamo->getPassword(), &dynamo->getConnectString(), &dynamo->getSQL(),
          &dynamo->getDataHeader(), &dynamo->getDataRowFmt(), &dynamo->getDataFooter(),
          &dynamo->getHttpHeader()}) {
      writeString(*field);
    }
  }
}
