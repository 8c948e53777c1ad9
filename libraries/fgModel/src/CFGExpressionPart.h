/*
 * Stores one comparison of an expression, together with the operator that joins it to the part
 * after it. Nothing can change after construction, so altering a condition means clearing the
 * expression and adding its parts again.
 */
#pragma once

#include <string>

#include "IFGExpressionPart.h"

class CFGExpressionPart final : public IFGExpressionPart {
 public:
  CFGExpressionPart(const std::string& variable, int32_t relationalOp, const std::string& value,
                    int32_t logicalOp)
      : variable_(variable), value_(value), relationalOp_(relationalOp), logicalOp_(logicalOp) {}
  CFGExpressionPart(const CFGExpressionPart&) = delete;
  CFGExpressionPart& operator=(const CFGExpressionPart&) = delete;
  ~CFGExpressionPart() = default;

  const std::string& getVariable() const override { return variable_; }
  const std::string& getValue() const override { return value_; }
  int32_t getRelationalOp() const override { return relationalOp_; }
  int32_t getLogicalOp() const override { return logicalOp_; }

 private:
  const std::string variable_;
  const std::string value_;
  /* Stored as given; CFGExpression::getText accepts 1 to 6 here and 1 or 2 for logicalOp_. */
  const int32_t relationalOp_;
  const int32_t logicalOp_;
};
