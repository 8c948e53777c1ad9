/*
 * Selects the page that follows the current one and evaluates the conditions of links and script
 * blocks. findNextPage() goes through the links of the state's current page, evaluateCondition()
 * combines the parts of a condition, and comparePart() tests a variable's values against a
 * literal. The state's current page changes only after the next page has been found, so a failed
 * selection leaves it as it was.
 */
#include <vector>

#include "CFSRequest.h"
#include "CFSUserVariables.h"
#include "IFGExpression.h"
#include "IFGExpressionPart.h"
#include "IFGLink.h"
#include "IFGModel.h"
#include "UCOParse.h"
#include "UFCUtility.h"

namespace {

// Any other connector value is treated as "or".
constexpr int32_t kAnd = 1;

template <typename T>
bool holds(const T& value, int32_t op, const T& literal) {
  // An unknown op never holds. Strings come here as the result of compareBytes() with 0 as the
  // literal, so op 3 asks whether that result is above 0.
  switch (op) {
    case 1: return value == literal;
    case 2: return value != literal;
    case 3: return value > literal;
    case 4: return value >= literal;
    case 5: return value < literal;
    case 6: return value <= literal;
    default: return false;
  }
}

// Byte strings ordered as unsigned bytes, a proper prefix first.
int compareBytes(const std::string& a, const std::string& b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    // Where char is signed, bytes above 127 would be negative and sort before ASCII without this
    // cast.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

const IFGPage* CFSRequest::findNextPage() {
  const IFGModel& model = getModel();
  std::string next;
  const std::string& current = state_.getCurrentPage();
  if (current.empty()) {
    // Without a current page the request starts at the entry page, and no link condition is
    // evaluated.
    next = model.getEntryPage();
  } else {
    std::vector<const IFGLink*> links;
    model.getLinksFrom(current, links);
    const IFGLink* taken = nullptr;
    for (const IFGLink* link : links) {
      // The first link whose condition holds is taken, so the order of the list decides between
      // several that would match.
      if (evaluateCondition(*link->getCondition())) {
        taken = link;
        break;
      }
    }
    if (taken == nullptr) {
      UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, 22, current.c_str());
      return nullptr;
    }
    next = taken->getToPage();
  }
  const IFGPage* page = model.findPage(next);
  if (page == nullptr) {
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, 10, current.c_str());
    return nullptr;
  }
  state_.setCurrentPage(next);
  return page;
}

bool CFSRequest::evaluateCondition(const IFGExpression& condition) {
  std::vector<const IFGExpressionPart*> parts;
  condition.getParts(parts);
  // Starting with true and kAnd lets the first part decide alone. Parts true, false, false joined
  // by "or" and then "and" give (true or false) and false, which is false.
  bool result = true;
  int32_t connector = kAnd;
  // No precedence: every part joins the result so far, all parts are compared.
  for (const IFGExpressionPart* part : parts) {
    const bool c = comparePart(part->getVariable(), part->getRelationalOp(), part->getValue());
    result = connector == kAnd ? (result && c) : (result || c);
    // A part's logical op joins it to the next part, so that of the last part has no effect.
    connector = part->getLogicalOp();
  }
  return result;
}

bool CFSRequest::comparePart(const std::string& variable, int32_t relationalOp, const std::string& literal) {
  std::vector<std::string> values;
  CFSUserVariables(*request_).getValues(variable, values);

  int integerLiteral = 0;
  // The literal alone chooses the kind of comparison. Values that do not parse as that kind are
  // skipped, so even op 2, "not equal", does not hold for them.
  if (UCOParse::getIntegerParam(integerLiteral, literal)) {
    for (const std::string& text : values) {
      int value = 0;
      if (UCOParse::getIntegerParam(value, text) && holds(value, relationalOp, integerLiteral)) return true;
    }
    return false;
  }
  double numberLiteral = 0;
  if (UCOParse::getFloatParam(numberLiteral, literal)) {
    for (const std::string& text : values) {
      double value = 0;
      if (UCOParse::getFloatParam(value, text) && holds(value, relationalOp, numberLiteral)) return true;
    }
    return false;
  }
  std::string stringLiteral;
  UCOParse::getUnparsedStringParam(stringLiteral, literal);
  // A variable without values is compared as one empty string here, while the numeric branches
  // return false for it.
  if (values.empty()) values.emplace_back();
  for (const std::string& value : values)
    if (holds(compareBytes(value, stringLiteral), relationalOp, 0)) return true;
  return false;
}
