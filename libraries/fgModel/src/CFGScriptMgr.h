/*
 * Keeps a model's script blocks in an ordered list, addressed by zero-based position, and hands
 * out plain pointers to blocks it still owns.
 */
#pragma once

#include <memory>
#include <vector>

#include "CFGScriptBlock.h"
#include "IFGScriptMgr.h"

class CFGScriptMgr final : public IFGScriptMgr {
 public:
  CFGScriptMgr() = default;
  CFGScriptMgr(const CFGScriptMgr&) = delete;
  CFGScriptMgr& operator=(const CFGScriptMgr&) = delete;
  ~CFGScriptMgr() = default;

  IFGScriptBlock* addBlock(int32_t index) override;
  void removeBlock(int32_t index) override;
  void moveBlock(int32_t from, int32_t to) override;
  void clear() override;
  void getBlocks(std::vector<IFGScriptBlock*>& blocks) override;
  void getBlocks(std::vector<const IFGScriptBlock*>& blocks) const override;
  IFGScriptBlock* getBlock(int32_t index) override;

 private:
  bool isIndex(int32_t index) const;

  /* Holding blocks by pointer keeps their addresses unchanged when the vector grows or is
     reordered. */
  std::vector<std::unique_ptr<CFGScriptBlock>> blocks_;
};
