/*
 * Keeps script blocks in a vector whose order is the order of the script. The vector holds owning
 * pointers, so inserting and moving shift only those and a block keeps its address until it is
 * removed.
 */
#include "CFGScriptMgr.h"

#include <algorithm>

#include "CCOLogicException.h"

namespace {
constexpr const char* kSource = "CFGScriptMgr";
constexpr int kLineRemoveBadIndex = 40;
constexpr int kLineMoveBadFrom = 51;
constexpr int kLineMoveBadTo = 52;
constexpr int kLineGetBadIndex = 83;
}  // namespace

bool CFGScriptMgr::isIndex(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < blocks_.size();
}

IFGScriptBlock* CFGScriptMgr::addBlock(int32_t index) {
  auto block = std::make_unique<CFGScriptBlock>();
  CFGScriptBlock* added = block.get();
  // An index equal to the count is allowed and inserts at the end; a negative or larger one
  // appends instead of throwing.
  if (index >= 0 && static_cast<size_t>(index) <= blocks_.size()) {
    blocks_.insert(blocks_.begin() + index, std::move(block));
  } else {
    blocks_.push_back(std::move(block));
  }
  return added;
}

void CFGScriptMgr::removeBlock(int32_t index) {
  if (!isIndex(index)) throw CCOLogicException(kSource, kLineRemoveBadIndex);
  blocks_.erase(blocks_.begin() + index);
}

void CFGScriptMgr::moveBlock(int32_t from, int32_t to) {
  if (!isIndex(from)) throw CCOLogicException(kSource, kLineMoveBadFrom);
  if (!isIndex(to)) throw CCOLogicException(kSource, kLineMoveBadTo);
  if (from == to) return;
  const auto first = blocks_.begin();
  if (from < to) {
    // Shifts the blocks in between one place forward: moving 1 to 3 in A B C D gives A C D B.
    std::rotate(first + from, first + from + 1, first + to + 1);
  } else {
    // Shifts them one place back: moving 3 to 1 in A B C D gives A D B C.
    std::rotate(first + to, first + from, first + from + 1);
  }
}

void CFGScriptMgr::clear() { blocks_.clear(); }

void CFGScriptMgr::getBlocks(std::vector<IFGScriptBlock*>& blocks) {
  for (const auto& block : blocks_) blocks.push_back(block.get());
}

void CFGScriptMgr::getBlocks(std::vector<const IFGScriptBlock*>& blocks) const {
  for (const auto& block : blocks_) blocks.push_back(block.get());
}

IFGScriptBlock* CFGScriptMgr::getBlock(int32_t index) {
  if (!isIndex(index)) throw CCOLogicException(kSource, kLineGetBadIndex);
  return blocks_[static_cast<size_t>(index)].get();
}
