/*
 * Keeps a model's pages, the links between them and the entry, exit and error page settings
 * consistent under add, remove and rename. Links and settings refer to pages by name, so removing
 * a page also removes its links and clears the settings that name it, and renaming one rewrites
 * them all. Name comparisons go through CFGNameLess and fgNamesEqual, which must agree on what
 * counts as the same name. A page must exist before a setting can name it, but addLink makes no
 * such check.
 */
#include "CFGModel.h"

#include <iterator>
#include <set>
#include <tuple>
#include <utility>

#include "CCOLogicException.h"

namespace {
constexpr const char* kSource = "CFGModel";
constexpr int kLineDuplicatePage = 48;
constexpr int kLineRemoveMissingPage = 58;
constexpr int kLineDuplicateLink = 109;
constexpr int kLineEntryPageMissing = 154;
constexpr int kLineExitPageMissing = 160;
constexpr int kLineRenameToExisting = 213;
constexpr int kLineRenameMissing = 215;
// A rename that would give two links the same ends: such a model could not be read back.
constexpr int kLineRenameLinkClash = 217;
constexpr int kLineErrorPageMissing = 272;

// Returns a reference to one of its arguments, so the result lives only as long as they do.
const std::string& renamed(const std::string& name, const std::string& oldName,
                           const std::string& newName) {
  return fgNamesEqual(name, oldName) ? newName : name;
}
}  // namespace

const CFGPage* CFGModel::lookupPage(const std::string& name) const {
  const auto found = pages_.find(name);
  return found == pages_.end() ? nullptr : &found->second;
}

CFGPage* CFGModel::lookupPage(const std::string& name) {
  // The cast is sound because this overload runs on a non-const model; it lets both share one
  // search.
  return const_cast<CFGPage*>(std::as_const(*this).lookupPage(name));
}

CFGLink* CFGModel::lookupLink(const std::string& fromPage, const std::string& toPage) {
  return const_cast<CFGLink*>(std::as_const(*this).lookupLink(fromPage, toPage));
}

const CFGLink* CFGModel::lookupLink(const std::string& fromPage,
                                    const std::string& toPage) const {
  const CFGNameLess less;
  // Starts at the first link filed under fromPage and stops at the first greater key, so only
  // links with that from-page are compared.
  for (auto it = links_.lower_bound(fromPage); it != links_.end() && !less(fromPage, it->first);
       ++it) {
    if (fgNamesEqual(it->second.getToPage(), toPage)) return &it->second;
  }
  return nullptr;
}

IFGPage* CFGModel::addPage(const std::string& name) {
  // Files list pages in name order, so a load appends each page at the end.
  const bool afterAll = pages_.empty() || CFGNameLess()(pages_.rbegin()->first, name);
  // The lower bound is the first page not less than name. With pages A and C, adding B finds C and
  // goes before it; adding C finds C itself and is refused.
  const auto position = afterAll ? pages_.end() : pages_.lower_bound(name);
  if (position != pages_.end() && !CFGNameLess()(name, position->first)) {
    throw CCOLogicException(kSource, kLineDuplicatePage);
  }
  // Builds the page inside the map node, as CFGPage cannot be copied. The name is stored twice, as
  // key and in the page.
  const auto added = pages_.emplace_hint(position, std::piecewise_construct,
                                         std::forward_as_tuple(name), std::forward_as_tuple(name));
  return &added->second;
}

void CFGModel::removePage(const std::string& name) {
  const auto found = pages_.find(name);
  if (found == pages_.end()) throw CCOLogicException(kSource, kLineRemoveMissingPage);
  pages_.erase(found);

  // The links are gathered first because removeLink erases from links_ during the loop. Erasing
  // one link leaves the pointers to the others valid.
  std::vector<IFGLink*> snapshot;
  getLinks(snapshot);
  for (IFGLink* link : snapshot) {
    // Copies: removeLink destroys the link whose names these are.
    const std::string fromPage = link->getFromPage();
    const std::string toPage = link->getToPage();
    // A link from the page to itself matches here and is removed once; the else keeps it from
    // being handled again.
    if (fgNamesEqual(fromPage, name)) {
      removeLink(name, toPage);
    } else if (fgNamesEqual(toPage, name)) {
      removeLink(fromPage, name);
    }
  }
  for (std::string* setting : {&entryPage_, &exitPage_, &errorPage_}) {
    if (fgNamesEqual(*setting, name)) setting->clear();
  }
}

IFGPage* CFGModel::findPage(const std::string& name) { return lookupPage(name); }

const IFGPage* CFGModel::findPage(const std::string& name) const { return lookupPage(name); }

IFGLink* CFGModel::addLink(const std::string& fromPage, const std::string& toPage) {
  // Find the place after the links already filed under fromPage, checking them on the way.
  // Files list links in this order, so a load only ever looks at the end of the map.
  const CFGNameLess less;
  auto position = links_.end();
  if (!links_.empty() && less(fromPage, links_.rbegin()->first)) {
    // Ends with position just past the links under fromPage, so the hint below puts the new one
    // last among them.
    for (position = links_.lower_bound(fromPage);
         position != links_.end() && !less(fromPage, position->first); ++position) {
      if (fgNamesEqual(position->second.getToPage(), toPage)) {
        throw CCOLogicException(kSource, kLineDuplicateLink);
      }
    }
  } else {
    // Here the last key is not greater than fromPage, so walking back while keys are not less
    // visits exactly the links under fromPage.
    for (auto it = links_.rbegin(); it != links_.rend() && !less(it->first, fromPage); ++it) {
      if (fgNamesEqual(it->second.getToPage(), toPage)) {
        throw CCOLogicException(kSource, kLineDuplicateLink);
      }
    }
  }
  const auto added =
      links_.emplace_hint(position, std::piecewise_construct, std::forward_as_tuple(fromPage),
                          std::forward_as_tuple(fromPage, toPage));
  return &added->second;
}

// Does nothing when there is no such link. It can stop at the first match because two links never
// share both ends.
void CFGModel::removeLink(const std::string& fromPage, const std::string& toPage) {
  const auto [first, last] = links_.equal_range(fromPage);
  for (auto it = first; it != last; ++it) {
    if (!fgNamesEqual(it->second.getToPage(), toPage)) continue;
    links_.erase(it);
    return;
  }
}

IFGLink* CFGModel::findLink(const std::string& fromPage, const std::string& toPage) {
  return lookupLink(fromPage, toPage);
}

const IFGLink* CFGModel::findLink(const std::string& fromPage, const std::string& toPage) const {
  return lookupLink(fromPage, toPage);
}

void CFGModel::setPageSetting(std::string& setting, const std::string& name, int line) {
  // An empty name clears the setting without a lookup. The caller's line number tells which setter
  // failed.
  if (!name.empty() && lookupPage(name) == nullptr) throw CCOLogicException(kSource, line);
  setting = name;
}

void CFGModel::setEntryPage(const std::string& name) {
  setPageSetting(entryPage_, name, kLineEntryPageMissing);
}

void CFGModel::setExitPage(const std::string& name) {
  setPageSetting(exitPage_, name, kLineExitPageMissing);
}

void CFGModel::setErrorPage(const std::string& name) {
  setPageSetting(errorPage_, name, kLineErrorPageMissing);
}

void CFGModel::getPages(std::vector<IFGPage*>& pages) {
  for (auto& entry : pages_) pages.push_back(&entry.second);
}

void CFGModel::getPages(std::vector<const IFGPage*>& pages) const {
  for (const auto& entry : pages_) pages.push_back(&entry.second);
}

void CFGModel::getPagesFrom(const std::string& name, std::vector<IFGPage*>& pages) {
  const auto [first, last] = links_.equal_range(name);
  for (auto it = first; it != last; ++it) {
    CFGPage* page = lookupPage(it->second.getToPage());
    // A link may name a page that is not in the model; such a link is skipped.
    if (page != nullptr) pages.push_back(page);
  }
}

void CFGModel::getLinks(std::vector<IFGLink*>& links) {
  for (auto& entry : links_) links.push_back(&entry.second);
}

void CFGModel::getLinks(std::vector<const IFGLink*>& links) const {
  for (const auto& entry : links_) links.push_back(&entry.second);
}

void CFGModel::getLinksFrom(const std::string& name, std::vector<const IFGLink*>& links) const {
  const auto [first, last] = links_.equal_range(name);
  for (auto it = first; it != last; ++it) links.push_back(&it->second);
}

// Throws when renaming oldName to newName would give two links the same from and to pages.
// Only a link that names oldName changes, so each clash involves at least one such link.
void CFGModel::refuseLinkClash(const std::string& oldName, const std::string& newName) const {
  using Ends = std::pair<std::string, std::string>;
  // Orders by from-page, then to-page, using the maps' own name comparison, so that the set finds
  // the same duplicates as the link lookups.
  const auto endsLess = [](const Ends& a, const Ends& b) {
    const CFGNameLess less;
    if (less(a.first, b.first)) return true;
    if (less(b.first, a.first)) return false;
    return less(a.second, b.second);
  };
  std::set<Ends, decltype(endsLess)> changedEnds(endsLess);
  for (const auto& entry : links_) {
    const CFGLink& link = entry.second;
    const bool fromChanges = fgNamesEqual(link.getFromPage(), oldName);
    const bool toChanges = fgNamesEqual(link.getToPage(), oldName);
    if (!fromChanges && !toChanges) continue;
    Ends ends(renamed(link.getFromPage(), oldName, newName),
              renamed(link.getToPage(), oldName, newName));
    // Two changed links can meet: with A to A and A to C, renaming A to C would make both C to C.
    if (!changedEnds.insert(ends).second) throw CCOLogicException(kSource, kLineRenameLinkClash);
  }
  // Next, the changed links against the untouched ones: with A to B and C to B, renaming A to C
  // would give C to B twice. links_ still holds the old names here.
  for (const Ends& ends : changedEnds) {
    const auto [first, last] = links_.equal_range(ends.first);
    for (auto it = first; it != last; ++it) {
      const CFGLink& link = it->second;
      const bool unchanged = !fgNamesEqual(link.getFromPage(), oldName) &&
                             !fgNamesEqual(link.getToPage(), oldName);
      if (unchanged && fgNamesEqual(link.getToPage(), ends.second)) {
        throw CCOLogicException(kSource, kLineRenameLinkClash);
      }
    }
  }
}

// Makes all its checks before the first change, so a refused rename leaves the model as it was.
// When the two names compare equal it returns at once, keeping the stored spelling.
void CFGModel::renamePage(const std::string& oldName, const std::string& newName) {
  if (fgNamesEqual(oldName, newName)) return;
  if (lookupPage(newName) != nullptr) throw CCOLogicException(kSource, kLineRenameToExisting);
  if (lookupPage(oldName) == nullptr) throw CCOLogicException(kSource, kLineRenameMissing);
  refuseLinkClash(oldName, newName);

  // Moving the node instead of building a new page keeps the page's address, so pointers held by
  // callers remain valid.
  auto pageEntry = pages_.extract(oldName);
  pageEntry.key() = newName;
  pageEntry.mapped().setName(newName);
  pages_.insert(std::move(pageEntry));

  // The links from oldName move, in their order, behind those already filed under newName.
  auto [first, last] = links_.equal_range(oldName);
  std::vector<LinkMap::node_type> moved;
  moved.reserve(static_cast<size_t>(std::distance(first, last)));
  while (first != last) moved.push_back(links_.extract(first++));
  // Inserting a node places it after equal keys. With C to Z, A to X and A to Y, renaming A to C
  // gives C to Z, C to X, C to Y.
  for (auto& entry : moved) {
    entry.key() = newName;
    entry.mapped().setFromPage(newName);
    links_.insert(std::move(entry));
  }
  // The to-page is not part of the key, so it can change in place. This pass also covers the moved
  // links, which completes a link from the page to itself.
  for (auto& entry : links_) {
    if (fgNamesEqual(entry.second.getToPage(), oldName)) entry.second.setToPage(newName);
  }
  for (std::string* setting : {&entryPage_, &exitPage_, &errorPage_}) {
    if (fgNamesEqual(*setting, oldName)) *setting = newName;
  }
}
