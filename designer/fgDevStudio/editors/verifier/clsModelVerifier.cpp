/*
 * Checks a report application model for broken rules and records each finding as an error or a
 * warning. Verify drives a run: the links are read and indexed by page first, then the model's
 * settings, pages, reachability, data sources and script blocks are checked in turn. Later steps
 * depend on what earlier ones leave in members, such as the link index, the entry, exit and error
 * page names and the list of pages. An error makes the model undeployable, a warning does not, and
 * the verdict is written back to the model at the end. The working data is dropped after each run,
 * while the findings remain for the caller.
 */
#include "editors/verifier/clsModelVerifier.h"

#include <algorithm>
#include <unordered_set>

#include "FGAUTOMODELLib.h"
#include "IFAUtility.h"
#include "UCOStringUtils.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/cursor.h"
#include "shell/clsWaitCursor.h"
#include "shell/modAppUtility.h"
#include "shell/modAutomation.h"
#include "shell/modODBCUtility.h"
#include "shell/modFileSystem.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

using modAutomation::Check;
using modAutomation::ForEachItem;
using modAutomation::ReadText;
using platform::ComPtr;

namespace {

constexpr int32_t kDefaultConditionText = 3;
constexpr int32_t kApplicationContext = 3000;
constexpr int32_t kErrorPageContext = 3001;
constexpr int32_t kExitPageContext = 3002;
// From here on an id serves both as the string resource of the message and as the number stored
// with the finding. Whether it is an error or a warning is decided by the call, AddError or
// AddWarning, not by the number.
constexpr int16_t kNoExitPage = 3003;
constexpr int16_t kNoEntryPage = 3004;
constexpr int16_t kNoErrorPage = 3005;
constexpr int16_t kNoReport = 3006;
constexpr int16_t kErrorPageLinked = 3007;
constexpr int16_t kExitPageLinksOut = 3008;
constexpr int16_t kNoHtmlFile = 3009;
constexpr int16_t kNoDefaultLink = 3010;
constexpr int16_t kLinksBelowDefault = 3011;
constexpr int16_t kSameCondition = 3012;
constexpr int16_t kUnreachable = 3013;
constexpr int16_t kCannotReachExit = 3014;
constexpr int16_t kNoDataSource = 3015;
constexpr int16_t kSqlWithoutDataSource = 3016;
constexpr int16_t kNoReportFile = 3017;
constexpr int16_t kEmptyScript = 3018;

std::string conditionText(IFAExpression* condition) { return ReadText(condition, &IFAExpression::get_Text); }

bool containsIgnoringCase(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& entry) { return UCOStringUtils::cmpNoCase(entry, name); });
}

}  // namespace

clsModelVerifier::clsModelVerifier() = default;

clsModelVerifier::~clsModelVerifier() = default;

// The return value and the Deployable flag answer different questions: a model with warnings alone
// returns false yet is marked deployable. If an exception leaves CheckModel, Deployable is not
// written and the model keeps its former value.
bool clsModelVerifier::Verify(IFAModel* model, const std::string& modelFolder) {
  if (model == nullptr) throw std::invalid_argument("There is no model to verify.");
  deployable_ = true;
  model->AddRef();
  model_ = ComPtr<IFAModel>(model);
  modelFolder_ = modelFolder;
  modelErrors_.Clear();
  // The destructor clears the working data on every way out, exceptions included. readLinks and
  // CheckPages append to these containers, so leftovers would mix one model's links and pages into
  // the next run.
  struct EndOfRun {
    clsModelVerifier& verifier;
    ~EndOfRun() {
      verifier.links_.clear();
      verifier.linksFrom_.clear();
      verifier.linksTo_.clear();
      verifier.pageNames_.clear();
      verifier.pageRecords_.clear();
      verifier.recordOf_.clear();
      verifier.utility_.reset();
    }
  } endOfRun{*this};
  const bool nothingFound = CheckModel();
  Check(model_->put_Deployable(platform::toVariantBool(deployable_)));
  return nothingFound;
}

bool clsModelVerifier::CheckModel() {
  clsWaitCursor waitCursor;
  waitCursor.SetCursor(platform::mousepointer::kHourglass);
  // Created before the checks because fileExists calls through utility_.
  Check(CoCreateInstance(CLSID_FAUtility, nullptr, CLSCTX_INPROC_SERVER, IID_IFAUtility,
                         reinterpret_cast<void**>(utility_.put())));
  // The order matters: CheckModelRules and CheckPages query the link index, CheckPages compares
  // with the page names that CheckModelRules stores, and CheckReachability builds its records from
  // the names CheckPages collects.
  readLinks();
  CheckModelRules();
  CheckPages();
  CheckReachability();
  CheckDynamos();
  CheckScriptBlocks();
  return modelErrors_.Count() == 0;
}

void clsModelVerifier::readLinks() {
  ComPtr<IFALinkCollection> links;
  Check(model_->get_Links(links.put()));
  ForEachItem<IFALink>(links.get(), IID_IFALink, [&](IFALink* link) {
    ComPtr<IFAExpression> condition;
    Check(link->get_Condition(condition.put()));
    links_.push_back({ReadText(link, &IFALink::get_FromPage), ReadText(link, &IFALink::get_ToPage),
                      conditionText(condition.get())});
  });
  // The index holds positions in links_, added in ascending order, so each page's links keep their
  // collection order. CheckPages needs that order to find the last link, and GetLinksToOrFrom
  // needs it for its merge.
  for (size_t i = 0; i < links_.size(); ++i) {
    linksFrom_[links_[i].fromPage].push_back(i);
    linksTo_[links_[i].toPage].push_back(i);
  }
}

void clsModelVerifier::CheckModelRules() {
  const std::string application = modResources::LoadResString(kApplicationContext);
  exitPage_ = ReadText(model_.get(), &IFAModel::get_ExitPage);
  entryPage_ = ReadText(model_.get(), &IFAModel::get_EntryPage);
  errorPage_ = ReadText(model_.get(), &IFAModel::get_ErrorPage);
  const std::string report = ReadText(model_.get(), &IFAModel::get_ReportToRun);
  if (exitPage_.empty()) AddError(kNoExitPage, application);
  if (entryPage_.empty()) AddError(kNoEntryPage, application);
  if (errorPage_.empty()) AddError(kNoErrorPage, application);
  if (report.empty()) {
    AddWarning(kNoReport, application);
  } else {
    // A relative report path is taken from the model's folder; an absolute one is tested as it
    // stands.
    const std::string tested =
        modFileSystem::IsRelativePath(report) ? modUtility::AddBackslash(modelFolder_) + report : report;
    if (!fileExists(tested)) AddWarning(kNoReportFile, application, tested);
  }
  // The error page may have no links at all, whereas the exit page may be linked to but not from.
  // An unset name is skipped here, having been reported above.
  if (!errorPage_.empty() && !GetLinksToOrFrom(errorPage_).empty()) {
    AddError(kErrorPageLinked, modResources::LoadResString(kErrorPageContext));
  }
  if (!exitPage_.empty() && !GetLinksFrom(exitPage_).empty()) {
    AddError(kExitPageLinksOut, modResources::LoadResString(kExitPageContext));
  }
}

void clsModelVerifier::CheckPages() {
  ComPtr<IFAPageCollection> pages;
  Check(model_->get_Pages(pages.put()));
  ForEachItem<IFAPage>(pages.get(), IID_IFAPage, [&](IFAPage* page) {
    const std::string name = ReadText(page, &IFAPage::get_Name);
    pageNames_.push_back(name);
    const std::string htmlFile = ReadText(page, &IFAPage::get_HtmlFile);
    if (!fileExists(modUtility::AddBackslash(modelFolder_) + htmlFile)) AddError(kNoHtmlFile, name, htmlFile);

    const LinkList outgoing = GetLinksFrom(name);
    // A default link is one with an empty condition.
    const bool hasDefault =
        std::any_of(outgoing.begin(), outgoing.end(), [](const Link* link) { return link->condition.empty(); });
    // The exit and error pages need no default link, since CheckModelRules reports any link out of
    // them as an error.
    if (!hasDefault && name != exitPage_ && name != errorPage_) AddWarning(kNoDefaultLink, name);
    // Looks at the last link only: conditions "", "a" give the warning, "a", "" do not. For "",
    // "a", "" it stays silent, but the second default is reported below as a repeated condition.
    if (outgoing.size() > 1 && hasDefault && !outgoing.back()->condition.empty()) {
      AddWarning(kLinksBelowDefault, name);
    }
    // Each repeated condition once, as the collection keeps it.
    std::unordered_set<std::string> seen;
    for (const Link* link : outgoing) {
      // Conditions are compared exactly, letter case included. For "a", "b", "a", "a" the insert
      // fails at the third and fourth links, giving two identical AddWarning calls.
      if (seen.insert(link->condition).second) continue;
      AddWarning(kSameCondition, name,
                 link->condition.empty() ? modResources::LoadResString(kDefaultConditionText) : link->condition);
    }
  });
}

void clsModelVerifier::CheckReachability() {
  pageRecords_.reserve(pageNames_.size());
  for (const std::string& name : pageNames_) {
    clsPageVerify record;
    record.PageName = name;
    // The error page may have no links, so it could never be reached or lead to the exit; marking
    // it for both keeps it out of the findings.
    record.ReachedFromEntry = name == entryPage_ || name == errorPage_;
    record.CanReachExit = name == exitPage_ || name == errorPage_;
    // Stores a position in pageRecords_, which must stay in step with the push_back that follows.
    recordOf_.emplace(name, pageRecords_.size());
    pageRecords_.push_back(record);
  }
  // Without an entry page this walk ends at once, and pages other than the error page are then
  // reported as unreachable.
  MarkReachedFromEntry(entryPage_);
  MarkCanReachExit(exitPage_);
  for (const clsPageVerify& record : pageRecords_) {
    // A page gets at most one of the two errors: one that is neither reached nor leads to the exit
    // is reported only as unreachable.
    if (!record.ReachedFromEntry) {
      AddError(kUnreachable, record.PageName);
    } else if (!record.CanReachExit) {
      AddError(kCannotReachExit, record.PageName);
    }
  }
}

void clsModelVerifier::MarkReachedFromEntry(const std::string& pageName) {
  markAlongLinks(pageName, &clsPageVerify::ReachedFromEntry, true);
}

void clsModelVerifier::MarkCanReachExit(const std::string& pageName) {
  markAlongLinks(pageName, &clsPageVerify::CanReachExit, false);
}

// Depth first over an explicit stack, so that a long chain of pages cannot exhaust the call
// stack; a link to a page without record (no such page, or its name in other letter case) is
// passed over and the page's other links are still followed.
void clsModelVerifier::markAlongLinks(const std::string& pageName, bool clsPageVerify::*mark, bool forward) {
  clsPageVerify* start = FindPageVerify(pageName);
  if (start == nullptr) return;
  // The start page was already marked by CheckReachability, so it is queued without the test that
  // other pages get. The error page, also marked beforehand, is never queued by the loop, and its
  // links are not followed.
  start->*mark = true;
  std::vector<const std::string*> pending{&start->PageName};
  while (!pending.empty()) {
    // The string belongs to a record in pageRecords_, not to the stack, so the reference outlives
    // pop_back. pageRecords_ must not grow during the walk.
    const std::string& page = *pending.back();
    pending.pop_back();
    for (const Link* link : forward ? GetLinksFrom(page) : GetLinksTo(page)) {
      clsPageVerify* next = FindPageVerify(forward ? link->toPage : link->fromPage);
      if (next == nullptr || next->*mark) continue;
      // Marking before queuing puts each page on the stack at most once, which ends the walk on
      // cycles. With links A to B, B to C and C to A, a walk from A marks B, then C, and passes
      // over the link back to A.
      next->*mark = true;
      pending.push_back(&next->PageName);
    }
  }
}

clsPageVerify* clsModelVerifier::FindPageVerify(const std::string& pageName) {
  const auto found = recordOf_.find(pageName);
  return found == recordOf_.end() ? nullptr : &pageRecords_[found->second];
}

// The pointers lead into links_ and hold only until it changes or Verify's cleanup clears it.
// Names match exactly, and a page without outgoing links gives an empty list.
clsModelVerifier::LinkList clsModelVerifier::GetLinksFrom(const std::string& pageName) const {
  LinkList out;
  const auto found = linksFrom_.find(pageName);
  if (found == linksFrom_.end()) return out;
  for (size_t position : found->second) out.push_back(&links_[position]);
  return out;
}

clsModelVerifier::LinkList clsModelVerifier::GetLinksTo(const std::string& pageName) const {
  LinkList out;
  const auto found = linksTo_.find(pageName);
  if (found == linksTo_.end()) return out;
  for (size_t position : found->second) out.push_back(&links_[position]);
  return out;
}

clsModelVerifier::LinkList clsModelVerifier::GetLinksToOrFrom(const std::string& pageName) const {
  const LinkList from = GetLinksFrom(pageName);
  const LinkList to = GetLinksTo(pageName);
  // Both are in collection order; a link from the page to itself is in both.
  LinkList out;
  // set_union needs sorted input, which holds because both lists point into one vector at
  // ascending positions. Positions 0, 3 and 1, 3 merge to 0, 1, 3, with the shared link once.
  std::set_union(from.begin(), from.end(), to.begin(), to.end(), std::back_inserter(out));
  return out;
}

void clsModelVerifier::CheckDynamos() {
  ComPtr<IFADynamoMgr> manager;
  Check(model_->get_DynamoMgr(manager.put()));
  ComPtr<IFADynamoCollection> dynamos;
  Check(manager->get_Dynamos(dynamos.put()));
  bool listsRead = false;
  std::vector<std::string> odbcSources, dmsDatabases;
  ForEachItem<IFADynamo>(dynamos.get(), IID_IFADynamo, [&](IFADynamo* dynamo) {
    const std::string name = ReadText(dynamo, &IFADynamo::get_Name);
    const std::string source = ReadText(dynamo, &IFADynamo::get_DSN);
    // A dynamo without a data source is worth a warning only if it has SQL; without either it is
    // passed over.
    if (source.empty()) {
      if (!ReadText(dynamo, &IFADynamo::get_SQL).empty()) AddWarning(kSqlWithoutDataSource, name);
      return;
    }
    // The source lists are fetched at the first dynamo that names a source, so a model without one
    // never asks for them. The flag is separate because a fetched list may itself be empty.
    if (!listsRead) {
      odbcSources = modODBCUtility::GetODBCDataSources();
      dmsDatabases = modODBCUtility::GetDMSDatabases();
      listsRead = true;
    }
    const std::string bare = modAppUtility::StripDMSPrefix(source);
    // DMS sources are looked up by the name without its prefix, other sources by the full text,
    // both ignoring letter case.
    const bool found = modAppUtility::IsDMSDataSource(source) ? containsIgnoringCase(dmsDatabases, bare)
                                                                : containsIgnoringCase(odbcSources, source);
    if (!found) AddError(kNoDataSource, name, bare);
  });
}

void clsModelVerifier::CheckScriptBlocks() {
  ComPtr<IFAScriptMgr> manager;
  Check(model_->get_ScriptMgr(manager.put()));
  ComPtr<IFAScriptBlockCollection> blocks;
  Check(manager->get_ScriptBlocks(blocks.put()));
  ForEachItem<IFAScriptBlock>(blocks.get(), IID_IFAScriptBlock, [&](IFAScriptBlock* block) {
    if (!ReadText(block, &IFAScriptBlock::get_Script).empty()) return;
    ComPtr<IFAExpression> condition;
    Check(block->get_Condition(condition.put()));
    // The block's condition serves as the context that tells the user which block is empty. A
    // script of blanks alone counts as not empty.
    AddWarning(kEmptyScript, conditionText(condition.get()));
  });
}

void clsModelVerifier::AddError(int16_t id, const std::string& context, const std::string& argument) {
  const std::string message =
      argument.empty() ? modResources::LoadResString(id) : modUtility::FormatResString(id, argument);
  modelErrors_.Add(clsModelVerifyError::kError, message, context, id);
  // Clearing the flag here means that any error, whichever check finds it, blocks deployment;
  // Verify sets it again at the start of a run.
  deployable_ = false;
}

void clsModelVerifier::AddWarning(int16_t id, const std::string& context, const std::string& argument) {
  // Ignored warnings are not recorded at all, so Verify returns true for a model that has nothing
  // else against it.
  if (ignoreWarnings_) return;
  const std::string message =
      argument.empty() ? modResources::LoadResString(id) : modUtility::FormatResString(id, argument);
  modelErrors_.Add(clsModelVerifyError::kWarning, message, context, id);
}

bool clsModelVerifier::fileExists(const std::string& path) const {
  VARIANT_BOOL exists = VARIANT_FALSE;
  // A failing call goes to Check and is not taken for a missing file.
  Check(utility_->FileExists(path.c_str(), &exists));
  return exists != VARIANT_FALSE;
}
