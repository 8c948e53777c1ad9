/*
 * Declares the model that ties together pages, links, report script blocks and dynamos, and owns
 * them all. Pages and links sit directly in map nodes, while the two managers are members, so
 * pointers to the managers last as long as the model. Lists of pages come out in name order, and
 * lists of links in order of from-page and then of adding. A new model is empty, deployable and at
 * revision 0.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CFGDynamoMgr.h"
#include "CFGLink.h"
#include "CFGPage.h"
#include "CFGScriptMgr.h"
#include "FGNames.h"
#include "IFGModel.h"

class CFGModel final : public IFGModel {
 public:
  CFGModel() = default;
  CFGModel(const CFGModel&) = delete;
  CFGModel& operator=(const CFGModel&) = delete;
  // An override, so the model can be deleted through an IFGModel pointer.
  ~CFGModel() override = default;

  IFGPage* addPage(const std::string& name) override;
  void removePage(const std::string& name) override;
  IFGPage* findPage(const std::string& name) override;
  const IFGPage* findPage(const std::string& name) const override;
  IFGLink* addLink(const std::string& fromPage, const std::string& toPage) override;
  void removeLink(const std::string& fromPage, const std::string& toPage) override;
  IFGLink* findLink(const std::string& fromPage, const std::string& toPage) override;
  const IFGLink* findLink(const std::string& fromPage, const std::string& toPage) const override;
  void setEntryPage(const std::string& name) override;
  void setExitPage(const std::string& name) override;
  const std::string& getEntryPage() const override { return entryPage_; }
  const std::string& getExitPage() const override { return exitPage_; }
  void getPages(std::vector<IFGPage*>& pages) override;
  void getPages(std::vector<const IFGPage*>& pages) const override;
  void getPagesFrom(const std::string& name, std::vector<IFGPage*>& pages) override;
  void getLinks(std::vector<IFGLink*>& links) override;
  void getLinks(std::vector<const IFGLink*>& links) const override;
  void getLinksFrom(const std::string& name, std::vector<const IFGLink*>& links) const override;
  void renamePage(const std::string& oldName, const std::string& newName) override;
  bool isDeployable() const override { return deployable_; }
  void setDeployable(bool deployable) override { deployable_ = deployable; }
  void setErrorPage(const std::string& name) override;
  const std::string& getErrorPage() const override { return errorPage_; }
  IFGScriptMgr* getScriptMgr() override { return &scriptMgr_; }
  const IFGScriptMgr* getScriptMgr() const override { return &scriptMgr_; }
  const std::string& getReportToRun() const override { return reportToRun_; }
  // Stored as given, without a check that such a report exists.
  void setReportToRun(const std::string& report) override { reportToRun_ = report; }
  IFGDynamoMgr* getDynamoMgr() override { return &dynamoMgr_; }
  const IFGDynamoMgr* getDynamoMgr() const override { return &dynamoMgr_; }
  const std::string& getDescription() const override { return description_; }
  void setDescription(const std::string& description) override { description_ = description; }
  int32_t getRevision() const override { return revision_; }
  void setRevision(int32_t revision) override { revision_ = revision; }

 private:
  // Items live in the map nodes, which keep their addresses until the item is removed.
  using PageMap = std::map<std::string, CFGPage, CFGNameLess>;
  // Keyed by from-page; links with equal keys keep their insertion order.
  using LinkMap = std::multimap<std::string, CFGLink, CFGNameLess>;

  // The lookups return null when nothing matches; callers decide whether that is an error.
  const CFGPage* lookupPage(const std::string& name) const;
  CFGPage* lookupPage(const std::string& name);
  const CFGLink* lookupLink(const std::string& fromPage, const std::string& toPage) const;
  CFGLink* lookupLink(const std::string& fromPage, const std::string& toPage);
  // Shared by the three page setters; setting is the member to change and line the number reported
  // when the page is missing.
  void setPageSetting(std::string& setting, const std::string& name, int line);
  void refuseLinkClash(const std::string& oldName, const std::string& newName) const;

  // This, exitPage_ and errorPage_ are empty when unset and otherwise name a page in pages_;
  // removePage and renamePage keep that true.
  std::string entryPage_;
  std::string exitPage_;
  bool deployable_ = true;
  std::string errorPage_;
  std::string reportToRun_;
  std::string description_;
  int32_t revision_ = 0;
  // Each key equals its page's own name, so a rename must change both.
  PageMap pages_;
  // At most one link per ordered pair of pages: A to B and B to A may both exist, a second A to B
  // may not.
  LinkMap links_;
  CFGScriptMgr scriptMgr_;
  CFGDynamoMgr dynamoMgr_;
};
