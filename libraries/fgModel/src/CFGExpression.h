/*
 * Declares a condition as an ordered list of parts that it owns. Callers get plain pointers to the
 * parts, which become invalid when clear is called or the expression is destroyed.
 */
#pragma once

#include <memory>
#include <vector>

#include "CFGExpressionPart.h"
#include "IFGExpression.h"

class CFGExpression final : public IFGExpression {
 public:
  CFGExpression() = default;
  CFGExpression(const CFGExpression&) = delete;
  CFGExpression& operator=(const CFGExpression&) = delete;
  ~CFGExpression() = default;

  void addRelationalExpr(const std::string& variable, int32_t relationalOp,
                         const std::string& value, int32_t logicalOp) override;
  void clear() override;
  std::string getText() const override;
  void getParts(std::vector<IFGExpressionPart*>& parts) override;
  void getParts(std::vector<const IFGExpressionPart*>& parts) const override;
  const IFGExpressionPart* getPart(int32_t index) const override;

 private:
  /* Held by pointer, so a part keeps its address when the vector grows. */
  std::vector<std::unique_ptr<CFGExpressionPart>> parts_;
};
