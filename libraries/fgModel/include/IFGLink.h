#pragma once

#include <string>

class IFGExpression;

// A link from one page to another, followed when its condition holds. The ends are plain names.
class IFGLink {
 public:
  virtual const std::string& getFromPage() const = 0;
  virtual const std::string& getToPage() const = 0;
  // The link's own condition, never null.
  virtual IFGExpression* getCondition() = 0;
  virtual const IFGExpression* getCondition() const = 0;

 protected:
  IFGLink() = default;
  IFGLink(const IFGLink&) = default;
  IFGLink& operator=(const IFGLink&) = default;
  // Links are destroyed only by their model.
  ~IFGLink() = default;
};
