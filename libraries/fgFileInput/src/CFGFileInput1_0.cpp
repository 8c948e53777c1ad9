/*
 * Reads the body of a model file and fills the model while it goes. The order of the calls in
 * readBody is the file layout itself, so a field moved or added there shifts everything after it.
 * Numbers are stored high byte first, and strings and lists begin with a 32-bit count. All input
 * passes through readBytes, which throws when the stream runs short; read() turns that into false,
 * and whatever was added by then stays in the model.
 */
#include "CFGFileInput1_0.h"

#include "CFGIStreamReadException.h"
#include "CFGInputStream.h"
#include "IFGDynamo.h"
#include "IFGDynamoMgr.h"
#include "IFGExpression.h"
#include "IFGLink.h"
#include "IFGModel.h"
#include "IFGPage.h"
#include "IFGScriptBlock.h"
#include "IFGScriptMgr.h"

// Compared as text, so "1" and "4" do not match.
bool CFGFileInput1_0::isVersion(const std::string& majorVersion,
                                const std::string& minorVersion) const {
  return majorVersion == "0001" && minorVersion == "0004";
}

// Starts at the revision number, so the stream must already stand there. Bytes after the last
// dynamo are not looked at.
bool CFGFileInput1_0::read() {
  try {
    readBody();
  } catch (const CFGIStreamReadException&) {
    return false;
  }
  return true;
}

void CFGFileInput1_0::readBytes(char* out, size_t count) {
  if (stream_.read(out, count) != count) throw CFGIStreamReadException();
}

uint16_t CFGFileInput1_0::readU16() {
  unsigned char bytes[2];
  readBytes(reinterpret_cast<char*>(bytes), sizeof bytes);
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

// Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not fit
// an int. 00 00 01 00 gives 256.
uint32_t CFGFileInput1_0::readU32() {
  unsigned char bytes[4];
  readBytes(reinterpret_cast<char*>(bytes), sizeof bytes);
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

// The bytes FF FE are read as 65534 and become -2.
int16_t CFGFileInput1_0::readI16() { return static_cast<int16_t>(readU16()); }

bool CFGFileInput1_0::readFlag() {
  char flag = 0;
  readBytes(&flag, 1);
  return flag != 0;
}

std::string CFGFileInput1_0::readString() {
  // A damaged length must not make us allocate more than the file could still hold.
  const uint32_t length = readCount();
  std::string text(length, '\0');
  readBytes(text.data(), length);
  return text;
}

// Every counted item takes at least one byte, so a count above the bytes left is damage.
uint32_t CFGFileInput1_0::readCount() {
  const uint32_t count = readU32();
  // The four count bytes are already consumed here, so with 10 bytes left before the count, 6
  // passes and 7 throws.
  if (count > stream_.remaining()) throw CFGIStreamReadException();
  return count;
}

void CFGFileInput1_0::readCondition(IFGExpression& condition) {
  const uint32_t parts = readCount();
  for (uint32_t i = 0; i < parts; ++i) {
    // The parts are read into locals because the order in which call arguments are evaluated is
    // unspecified; reads placed inside the call could swap fields.
    const std::string variable = readString();
    const uint16_t relationalOp = readU16();
    const std::string value = readString();
    const uint16_t logicalOp = readU16();
    condition.addRelationalExpr(variable, relationalOp, value, logicalOp);
  }
}

void CFGFileInput1_0::readBody() {
  model_.setRevision(static_cast<int32_t>(readU32()));

  const uint32_t pages = readCount();
  for (uint32_t i = 0; i < pages; ++i) {
    IFGPage* page = model_.addPage(readString());
    page->setLeft(readI16());
    page->setTop(readI16());
    page->setDescription(readString());
  }

  model_.setDescription(readString());
  model_.setReportToRun(readString());
  model_.setDeployable(readFlag());
  model_.setEntryPage(readString());
  model_.setExitPage(readString());
  model_.setErrorPage(readString());

  const uint32_t links = readCount();
  for (uint32_t i = 0; i < links; ++i) {
    const std::string fromPage = readString();
    const std::string toPage = readString();
    readCondition(*model_.addLink(fromPage, toPage)->getCondition());
  }

  IFGScriptMgr& scripts = *model_.getScriptMgr();
  const uint32_t blocks = readCount();
  for (uint32_t i = 0; i < blocks; ++i) {
    IFGScriptBlock* block = scripts.addBlock(-1);
    readCondition(*block->getCondition());
    block->setScript(readString());
  }

  IFGDynamoMgr& dynamoMgr = *model_.getDynamoMgr();
  // A dynamo is eleven strings, at least 44 bytes, so a damaged count can pass readCount and then
  // fail in a later readString.
  const uint32_t dynamos = readCount();
  for (uint32_t i = 0; i < dynamos; ++i) {
    IFGDynamo* dynamo = dynamoMgr.addDynamo(readString());
    dynamo->setDescription(readString());
    dynamo->setDSN(readString());
    dynamo->setUserID(readString());
    dynamo->setPassword(readString());
    dynamo->setConnectString(readString());
    dynamo->setSQL(readString());
    dynamo->setDataHeader(readString());
    dynamo->setDataRowFmt(readString());
    dynamo->setDataFooter(readString());
    dynamo->setHttpHeader(readString());
  }
}
