#pragma once

#include <string>

class IFGExpression;

// A piece of report script that goes into the report when its condition holds.
class IFGScriptBlock {
 public:
  // The block's own condition, never null.
  virtual IFGExpression* getCondition() = 0;
  virtual const IFGExpression* getCondition() const = 0;
  virtual const std::string& getScript() const = 0;
  virtual void setScript(const std::string& script) = 0;

 protected:
  IFGScriptBlock() = default;
  IFGScriptBlock(const IFGScriptBlock&) = default;
  IFGScriptBlock& operator=(const IFGScriptBlock&) = default;
  // Blocks are destroyed only by their script manager.
  ~IFGScriptBlock() = default;
};
