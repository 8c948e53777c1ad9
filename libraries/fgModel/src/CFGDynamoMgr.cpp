/*
 * Keeps dynamos in a list that owns them and in an index by name that points into it. Lookups by
 * name go through the index, while listing follows the order of adding. Changes touch both
 * containers, so an edit here must keep them in step.
 */
#include "CFGDynamoMgr.h"

#include <algorithm>

#include "CCOLogicException.h"

namespace {
constexpr const char* kSource = "CFGDynamoMgr";
// Fixed numbers passed to the exception, one per failing check; they do not change when the code
// moves.
constexpr int kLineDuplicateName = 29;
constexpr int kLineRemoveMissing = 49;
constexpr int kLineRenameMissing = 70;
constexpr int kLineRenameToExisting = 77;
}  // namespace

CFGDynamo* CFGDynamoMgr::lookup(const std::string& name) const {
  const auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

IFGDynamo* CFGDynamoMgr::addDynamo(const std::string& name) {
  if (lookup(name) != nullptr) throw CCOLogicException(kSource, kLineDuplicateName);
  // Growing the list first means that a failed allocation throws before the index holds a pointer
  // the list does not own.
  dynamos_.reserve(dynamos_.size() + 1);
  auto dynamo = std::make_unique<CFGDynamo>(name);
  CFGDynamo* added = dynamo.get();
  byName_.emplace(name, added);
  dynamos_.push_back(std::move(dynamo));  // cannot throw after the reserve
  return added;
}

void CFGDynamoMgr::removeDynamo(const std::string& name) {
  CFGDynamo* dynamo = lookup(name);
  if (dynamo == nullptr) throw CCOLogicException(kSource, kLineRemoveMissing);
  byName_.erase(name);
  // The list is searched by address, since the index entry is already gone.
  const auto position = std::find_if(dynamos_.begin(), dynamos_.end(),
                                     [dynamo](const auto& held) { return held.get() == dynamo; });
  dynamos_.erase(position);
}

void CFGDynamoMgr::clear() {
  byName_.clear();
  dynamos_.clear();
}

void CFGDynamoMgr::getDynamos(std::vector<IFGDynamo*>& dynamos) {
  for (const auto& dynamo : dynamos_) dynamos.push_back(dynamo.get());
}

void CFGDynamoMgr::getDynamos(std::vector<const IFGDynamo*>& dynamos) const {
  for (const auto& dynamo : dynamos_) dynamos.push_back(dynamo.get());
}

void CFGDynamoMgr::renameDynamo(const std::string& oldName, const std::string& newName) {
  CFGDynamo* dynamo = lookup(oldName);
  if (dynamo == nullptr) throw CCOLogicException(kSource, kLineRenameMissing);
  if (fgNamesEqual(oldName, newName)) return;
  if (lookup(newName) != nullptr) throw CCOLogicException(kSource, kLineRenameToExisting);
  // Extracting the node lets its key be changed in place; a map key is const while it is in the
  // map.
  auto entry = byName_.extract(oldName);
  entry.key() = newName;
  byName_.insert(std::move(entry));
  dynamo->setName(newName);
}

IFGDynamo* CFGDynamoMgr::findDynamo(const std::string& name) { return lookup(name); }

const IFGDynamo* CFGDynamoMgr::findDynamo(const std::string& name) const { return lookup(name); }
