/*
 * Joins two pages by name and carries its own condition, which starts without parts. The ends are
 * names and not pointers, so CFGModel::renamePage has to rewrite them.
 */
#pragma once

#include <string>

#include "CFGExpression.h"
#include "IFGLink.h"

class CFGLink final : public IFGLink {
 public:
  CFGLink(const std::string& fromPage, const std::string& toPage)
      : fromPage_(fromPage), toPage_(toPage) {}
  CFGLink(const CFGLink&) = delete;
  CFGLink& operator=(const CFGLink&) = delete;
  ~CFGLink() = default;

  const std::string& getFromPage() const override { return fromPage_; }
  const std::string& getToPage() const override { return toPage_; }
  IFGExpression* getCondition() override { return &condition_; }
  const IFGExpression* getCondition() const override { return &condition_; }

  // Only the model changes the ends, when it renames a page.
  void setFromPage(const std::string& name) { fromPage_ = name; }
  void setToPage(const std::string& name) { toPage_ = name; }

 private:
  // Must match the key of this link in the model's link map.
  std::string fromPage_;
  std::string toPage_;
  CFGExpression condition_;
};
