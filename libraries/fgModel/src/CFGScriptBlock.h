/*
 * Pairs a piece of script with the condition that governs it. Both start empty, and the condition
 * is a member, so its pointer is valid exactly as long as the block.
 */
#pragma once

#include <string>

#include "CFGExpression.h"
#include "IFGScriptBlock.h"

class CFGScriptBlock final : public IFGScriptBlock {
 public:
  CFGScriptBlock() = default;
  CFGScriptBlock(const CFGScriptBlock&) = delete;
  CFGScriptBlock& operator=(const CFGScriptBlock&) = delete;
  ~CFGScriptBlock() = default;

  IFGExpression* getCondition() override { return &condition_; }
  const IFGExpression* getCondition() const override { return &condition_; }
  const std::string& getScript() const override { return script_; }
  void setScript(const std::string& script) override { script_ = script; }

 private:
  CFGExpression condition_;
  std::string script_;
};
