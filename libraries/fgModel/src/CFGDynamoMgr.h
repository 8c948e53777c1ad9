/*
 * Declares the owner of a model's dynamos, which finds them by name and lists them in the order
 * they were added. Names are unique under CFGNameLess, and a dynamo's address stays the same until
 * it is removed, even when it is renamed.
 */
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "CFGDynamo.h"
#include "FGNames.h"
#include "IFGDynamoMgr.h"

class CFGDynamoMgr final : public IFGDynamoMgr {
 public:
  CFGDynamoMgr() = default;
  CFGDynamoMgr(const CFGDynamoMgr&) = delete;
  CFGDynamoMgr& operator=(const CFGDynamoMgr&) = delete;
  ~CFGDynamoMgr() = default;

  IFGDynamo* addDynamo(const std::string& name) override;
  void removeDynamo(const std::string& name) override;
  void clear() override;
  void getDynamos(std::vector<IFGDynamo*>& dynamos) override;
  void getDynamos(std::vector<const IFGDynamo*>& dynamos) const override;
  void renameDynamo(const std::string& oldName, const std::string& newName) override;
  IFGDynamo* findDynamo(const std::string& name) override;
  const IFGDynamo* findDynamo(const std::string& name) const override;

 private:
  CFGDynamo* lookup(const std::string& name) const;

  // Insertion order is the list order; the index only speeds up lookups by name.
  std::vector<std::unique_ptr<CFGDynamo>> dynamos_;
  // Holds plain pointers; dynamos_ owns the objects.
  std::map<std::string, CFGDynamo*, CFGNameLess> byName_;
};
