#pragma once
// Applications for the editors' tests and benchmarks, built through the real model server: a
// model, its folder with the pages' files, and small helpers for pages, links, conditions,
// dynamos and script blocks. Failed calls throw std::runtime_error.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FGAUTOMODELLib.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/comptr.h"
#include "shell/modAutomation.h"

namespace modeltest {

using platform::ComPtr;

// One condition part: variable, operator code, value, logical operator code.
struct Part {
  std::string variable;
  int32_t relationalOp = 1;
  std::string value;
  int32_t logicalOp = 1;
};
using Condition = std::vector<Part>;

class Bstr {
 public:
  explicit Bstr(const std::string& text) : value_(platform::toBstr(text)) {}
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return value_; }

 private:
  BSTR value_;
};

inline void fillCondition(IFAExpression* expression, const Condition& condition) {
  for (const Part& part : condition) {
    modAutomation::Check(expression->AddRelationalExpr(Bstr(part.variable), static_cast<FARelationalOp>(part.relationalOp),
                                                     Bstr(part.value), static_cast<FALogicalOp>(part.logicalOp)));
  }
}

class App {
 public:
  explicit App(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    modAutomation::Check(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                                        reinterpret_cast<void**>(model_.put())));
    modAutomation::Check(model_->get_Pages(pages_.put()));
    modAutomation::Check(model_->get_Links(links_.put()));
  }

  IFAModel* model() const { return model_.get(); }
  IFALinkCollection* links() const { return links_.get(); }
  const std::filesystem::path& folder() const { return folder_; }

  // A page with its HTML file in the folder, or without.
  App& page(const std::string& name, bool withFile = true) {
    ComPtr<IFAPage> page;
    modAutomation::Check(pages_->Add(Bstr(name), Bstr(""), 0, 0, page.put()));
    if (withFile) file(name + ".htm");
    return *this;
  }
  App& link(const std::string& from, const std::string& to, const Condition& condition = {}) {
    addLink(from, to, condition);
    return *this;
  }
  ComPtr<IFALink> addLink(const std::string& from, const std::string& to, const Condition& condition = {}) {
    ComPtr<IFALink> link;
    modAutomation::Check(links_->Add(Bstr(from), Bstr(to), link.put()));
    ComPtr<IFAExpression> expression;
    modAutomation::Check(link->get_Condition(expression.put()));
    fillCondition(expression.get(), condition);
    return link;
  }
  App& entry(const std::string& name) { return set(&IFAModel::put_EntryPage, name); }
  App& exit(const std::string& name) { return set(&IFAModel::put_ExitPage, name); }
  App& error(const std::string& name) { return set(&IFAModel::put_ErrorPage, name); }
  App& report(const std::string& path) { return set(&IFAModel::put_ReportToRun, path); }
  App& dynamo(const std::string& name, const std::string& dsn, const std::string& sql) {
    ComPtr<IFADynamoMgr> manager;
    modAutomation::Check(model_->get_DynamoMgr(manager.put()));
    ComPtr<IFADynamoCollection> dynamos;
    modAutomation::Check(manager->get_Dynamos(dynamos.put()));
    ComPtr<IFADynamo> dynamo;
    modAutomation::Check(dynamos->Add(Bstr(name), dynamo.put()));
    modAutomation::Check(dynamo->put_DSN(Bstr(dsn)));
    modAutomation::Check(dynamo->put_SQL(Bstr(sql)));
    return *this;
  }
  App& script(const Condition& condition, const std::string& script) {
    ComPtr<IFAScriptMgr> manager;
    modAutomation::Check(model_->get_ScriptMgr(manager.put()));
    ComPtr<IFAScriptBlockCollection> blocks;
    modAutomation::Check(manager->get_ScriptBlocks(blocks.put()));
    ComPtr<IFAScriptBlock> block;
    modAutomation::Check(blocks->Add(0, block.put()));
    ComPtr<IFAExpression> expression;
    modAutomation::Check(block->get_Condition(expression.put()));
    fillCondition(expression.get(), condition);
    modAutomation::Check(block->put_Script(Bstr(script)));
    return *this;
  }
  // An empty file at a path relative to the folder.
  App& file(const std::string& relative) {
    const std::filesystem::path path = folder_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "<html></html>\r\n";
    return *this;
  }

  // The entry, exit and error pages with their files and a report that exists, without links.
  App& frame() {
    page("Entry").page("Exit").page("Error").entry("Entry").exit("Exit").error("Error");
    return report("report.rpt").file("report.rpt");
  }
  // A complete application without findings: the frame and a default link from the entry page to
  // the exit page.
  App& complete() { return frame().link("Entry", "Exit"); }

 private:
  App& set(HRESULT (IFAModel::*setter)(BSTR), const std::string& value) {
    modAutomation::Check((model_.get()->*setter)(Bstr(value)));
    return *this;
  }

  std::filesystem::path folder_;
  ComPtr<IFAModel> model_;
  ComPtr<IFAPageCollection> pages_;
  ComPtr<IFALinkCollection> links_;
};

}  // namespace modeltest
