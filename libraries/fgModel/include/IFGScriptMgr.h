#pragma once

#include <cstdint>
#include <vector>

class IFGScriptBlock;

// The report script blocks of a model, in the order in which the report script is assembled.
// Positions count from 0. Broken contracts throw CCOLogicException.
class IFGScriptMgr {
 public:
  // Inserts a new empty block so that it stands at index when 0 <= index <= count, else appends.
  virtual IFGScriptBlock* addBlock(int32_t index) = 0;
  virtual void removeBlock(int32_t index) = 0;
  // Moves the block at from so that it stands at to; the others keep their relative order.
  virtual void moveBlock(int32_t from, int32_t to) = 0;
  virtual void clear() = 0;
  // Append every block in list order; the vector is never cleared.
  virtual void getBlocks(std::vector<IFGScriptBlock*>& blocks) = 0;
  virtual void getBlocks(std::vector<const IFGScriptBlock*>& blocks) const = 0;
  virtual IFGScriptBlock* getBlock(int32_t index) = 0;

 protected:
  IFGScriptMgr() = default;
  IFGScriptMgr(const IFGScriptMgr&) = default;
  IFGScriptMgr& operator=(const IFGScriptMgr&) = default;
  ~IFGScriptMgr() = default;
};
