#pragma once

#include <string>
#include <vector>

class IFGDynamo;

// The dynamos of a model, in insertion order, with names unique ignoring letter case.
// Broken contracts throw CCOLogicException.
class IFGDynamoMgr {
 public:
  // Appends a dynamo with that name and all other fields empty.
  virtual IFGDynamo* addDynamo(const std::string& name) = 0;
  virtual void removeDynamo(const std::string& name) = 0;
  virtual void clear() = 0;
  // Append every dynamo in insertion order; the vector is never cleared.
  virtual void getDynamos(std::vector<IFGDynamo*>& dynamos) = 0;
  virtual void getDynamos(std::vector<const IFGDynamo*>& dynamos) const = 0;
  // A change of letter case alone is not made.
  virtual void renameDynamo(const std::string& oldName, const std::string& newName) = 0;
  virtual IFGDynamo* findDynamo(const std::string& name) = 0;
  virtual const IFGDynamo* findDynamo(const std::string& name) const = 0;

 protected:
  IFGDynamoMgr() = default;
  IFGDynamoMgr(const IFGDynamoMgr&) = default;
  IFGDynamoMgr& operator=(const IFGDynamoMgr&) = default;
  ~IFGDynamoMgr() = default;
};
