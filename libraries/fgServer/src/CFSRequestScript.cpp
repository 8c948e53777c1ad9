/*
 * Builds the report script from the model's script blocks whose conditions hold, then encrypts and
 * signs it. Encryption comes first because the signature covers the cipher text along with the
 * model path. The report is stored in the state last, once every step that can fail has succeeded.
 */
#include <vector>

#include "CFSRequest.h"
#include "CFSTextGenerator.h"
#include "IFGModel.h"
#include "IFGScriptBlock.h"
#include "IFGScriptMgr.h"
#include "UCOEncryptionEngine.h"
#include "UCOStringUtils.h"
#include "UFCProductKey.h"
#include "UFCScriptSignature.h"
#include "UFCUtility.h"

namespace {

// The report script cannot be signed.
constexpr uint32_t kSignatureFailed = 81;

}  // namespace

bool CFSRequest::buildReportScript() {
  std::vector<const IFGScriptBlock*> blocks;
  getModel().getScriptMgr()->getBlocks(blocks);
  std::string script;
  int32_t position = 0;
  // Blocks are numbered over the whole list, so the numbers the designer shows stay valid.
  for (const IFGScriptBlock* block : blocks) {
    // Counted before the condition is tested: if the second of three blocks is left out, the
    // headers read '##1 and '##3.
    ++position;
    if (!evaluateCondition(*block->getCondition())) continue;
    std::string expanded;
    CFSTextGenerator generator(*this);
    if (!generator.expandScript(expanded, block->getScript())) return false;
    script += "'##";
    script += UCOStringUtils::asString(position);
    script += "\r\n";
    script += expanded;
    script += "\r\n";
  }

  std::string cipherText;
  UCOEncryptionEngine::encrypt(cipherText, script, state_.getModelPath());
  std::string key;
  if (!UFCProductKey::getScriptKey(key, errorHandler_)) return false;
  std::string signature;
  if (!UFCScriptSignature::sign(signature, key, state_.getModelPath(), cipherText)) {
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, kSignatureFailed);
    return false;
  }
  // The plain script is kept as well, because writeExitFields() shows it in test mode.
  state_.setReport(script, cipherText, signature);
  return true;
}
