#pragma once

#include <cstdint>
#include <string>

// One comparison of a condition: variable, relational operator, value, and the logical operator
// that joins it to the next part. Parts are immutable; a condition is changed by clearing it.
// Relational codes: 1 "=", 2 "<>", 3 ">", 4 ">=", 5 "<", 6 "<="; logical codes: 1 AND, 2 OR.
class IFGExpressionPart {
 public:
  virtual const std::string& getVariable() const = 0;
  virtual const std::string& getValue() const = 0;
  virtual int32_t getRelationalOp() const = 0;
  virtual int32_t getLogicalOp() const = 0;

 protected:
  IFGExpressionPart() = default;
  IFGExpressionPart(const IFGExpressionPart&) = default;
  IFGExpressionPart& operator=(const IFGExpressionPart&) = default;
  // Parts are destroyed only by their condition, through their own class.
  ~IFGExpressionPart() = default;
};
