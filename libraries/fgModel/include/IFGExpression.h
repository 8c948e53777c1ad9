#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IFGExpressionPart;

// A condition: parts combined from left to right. No parts is the empty condition, which holds.
class IFGExpression {
 public:
  // Appends a part; the codes are not checked here, only getText rejects unknown ones.
  virtual void addRelationalExpr(const std::string& variable, int32_t relationalOp,
                                 const std::string& value, int32_t logicalOp) = 0;
  virtual void clear() = 0;
  // The condition as text, e.g. "x = 5 AND y >= 10"; throws CCOLogicException on unknown codes.
  virtual std::string getText() const = 0;
  // Append every part in order; the vector is never cleared.
  virtual void getParts(std::vector<IFGExpressionPart*>& parts) = 0;
  virtual void getParts(std::vector<const IFGExpressionPart*>& parts) const = 0;
  // The part at index from 0, or null when index is out of range.
  virtual const IFGExpressionPart* getPart(int32_t index) const = 0;

 protected:
  IFGExpression() = default;
  IFGExpression(const IFGExpression&) = default;
  IFGExpression& operator=(const IFGExpression&) = default;
  // Conditions are destroyed only with the link or script block that embeds them.
  ~IFGExpression() = default;
};
