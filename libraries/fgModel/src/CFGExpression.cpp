/*
 * Builds a condition from relational parts and renders it as text. Operators are stored as numbers
 * without a check when a part is added, so a bad one only shows up as an exception from getText.
 */
#include "CFGExpression.h"

#include "CCOLogicException.h"

namespace {
constexpr const char* kSource = "CFGExpression";
constexpr int kLineBadRelationalOp = 58;
constexpr int kLineBadLogicalOp = 68;

const char* relationalText(int32_t op) {
  switch (op) {
    case 1: return "=";
    case 2: return "<>";
    case 3: return ">";
    case 4: return ">=";
    case 5: return "<";
    case 6: return "<=";
    default: return nullptr;
  }
}

// The spaces belong to the joiner, so getText adds none between parts.
const char* joinerText(int32_t op) {
  switch (op) {
    case 1: return " AND ";
    case 2: return " OR ";
    default: return nullptr;
  }
}
}  // namespace

void CFGExpression::addRelationalExpr(const std::string& variable, int32_t relationalOp,
                                      const std::string& value, int32_t logicalOp) {
  parts_.push_back(std::make_unique<CFGExpressionPart>(variable, relationalOp, value, logicalOp));
}

void CFGExpression::clear() { parts_.clear(); }

// Writes each joiner before the next part, so the last one is dropped. Parts (A, 1, 5, 1) and (B,
// 3, 2, 2) give "A = 5 AND B > 2". Values are inserted as they stand, without quoting, and no
// parts give an empty string.
std::string CFGExpression::getText() const {
  std::string text;
  const char* joiner = "";
  for (const auto& part : parts_) {
    const char* relational = relationalText(part->getRelationalOp());
    if (relational == nullptr) throw CCOLogicException(kSource, kLineBadRelationalOp);
    text += joiner;
    text += part->getVariable();
    text += ' ';
    text += relational;
    text += ' ';
    text += part->getValue();
    // The last part's operator must be valid too, although nothing follows it.
    joiner = joinerText(part->getLogicalOp());
    if (joiner == nullptr) throw CCOLogicException(kSource, kLineBadLogicalOp);
  }
  return text;
}

void CFGExpression::getParts(std::vector<IFGExpressionPart*>& parts) {
  for (const auto& part : parts_) parts.push_back(part.get());
}

void CFGExpression::getParts(std::vector<const IFGExpressionPart*>& parts) const {
  for (const auto& part : parts_) parts.push_back(part.get());
}

// Returns null for an index out of range instead of throwing.
const IFGExpressionPart* CFGExpression::getPart(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= parts_.size()) return nullptr;
  return parts_[static_cast<size_t>(index)].get();
}
