#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IFGDynamoMgr;
class IFGLink;
class IFGPage;
class IFGScriptMgr;

// One application in memory: pages, links with conditions, report script blocks, dynamos and the
// application's settings. The model owns every item; pointers it hands out stay valid until the
// item is removed or the model is destroyed. Page names compare and order without regard to the
// case of ASCII letters. Broken contracts throw CCOLogicException and change nothing.
//
// Read-only operations may run from several threads at once while nobody modifies the model.
class IFGModel {
 public:
  virtual ~IFGModel() = default;

  // A new page with an empty description at left 0, top 0.
  virtual IFGPage* addPage(const std::string& name) = 0;
  // Removes the page, its links, and empties the entry, exit and error page that name it.
  virtual void removePage(const std::string& name) = 0;
  virtual IFGPage* findPage(const std::string& name) = 0;
  virtual const IFGPage* findPage(const std::string& name) const = 0;
  // A link with an empty condition, after the existing links of fromPage. The ends need not
  // name existing pages.
  virtual IFGLink* addLink(const std::string& fromPage, const std::string& toPage) = 0;
  // Does nothing when there is no such link.
  virtual void removeLink(const std::string& fromPage, const std::string& toPage) = 0;
  virtual IFGLink* findLink(const std::string& fromPage, const std::string& toPage) = 0;
  virtual const IFGLink* findLink(const std::string& fromPage,
                                  const std::string& toPage) const = 0;
  // An empty name means none; any other must name an existing page and is kept as given.
  virtual void setEntryPage(const std::string& name) = 0;
  virtual void setExitPage(const std::string& name) = 0;
  virtual const std::string& getEntryPage() const = 0;
  virtual const std::string& getExitPage() const = 0;
  // The list operations append to the caller's vector and never clear it.
  // Every page in name order.
  virtual void getPages(std::vector<IFGPage*>& pages) = 0;
  virtual void getPages(std::vector<const IFGPage*>& pages) const = 0;
  // The existing pages that the links from name lead to, in link order.
  virtual void getPagesFrom(const std::string& name, std::vector<IFGPage*>& pages) = 0;
  // Every link, by from-page name, then in insertion order.
  virtual void getLinks(std::vector<IFGLink*>& links) = 0;
  virtual void getLinks(std::vector<const IFGLink*>& links) const = 0;
  // The links from name in insertion order: the order in which their conditions are tried.
  virtual void getLinksFrom(const std::string& name, std::vector<const IFGLink*>& links) const = 0;
  // Renames a page and every link end and setting that names it. A change of letter case
  // alone is not made.
  virtual void renamePage(const std::string& oldName, const std::string& newName) = 0;
  virtual bool isDeployable() const = 0;
  virtual void setDeployable(bool deployable) = 0;
  virtual void setErrorPage(const std::string& name) = 0;
  virtual const std::string& getErrorPage() const = 0;
  virtual IFGScriptMgr* getScriptMgr() = 0;
  virtual const IFGScriptMgr* getScriptMgr() const = 0;
  virtual const std::string& getReportToRun() const = 0;
  virtual void setReportToRun(const std::string& report) = 0;
  virtual IFGDynamoMgr* getDynamoMgr() = 0;
  virtual const IFGDynamoMgr* getDynamoMgr() const = 0;
  virtual const std::string& getDescription() const = 0;
  virtual void setDescription(const std::string& description) = 0;
  // Raised by one on every store; the application server compares it with a request's.
  virtual int32_t getRevision() const = 0;
  virtual void setRevision(int32_t revision) = 0;

 protected:
  IFGModel() = default;
  IFGModel(const IFGModel&) = default;
  IFGModel& operator=(const IFGModel&) = default;
};
