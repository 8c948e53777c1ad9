/*
 * Checks the pages, links and page settings of a model through IFGModel. Most tests build a small
 * model, make one change and compare the names or link ends with an expected list. Where a change
 * must be refused, the test also checks the line reported by the exception, and often compares a
 * full description taken before and after to show that nothing was altered. Lookups ignore case,
 * while names are kept as they were spelt.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestSupport.h"

using fgtest::describe;
using fgtest::describeCondition;
using fgtest::describeLinks;
using fgtest::expectLogicException;
using fgtest::newModel;
using Lines = std::vector<std::string>;

namespace {

// Keeps the order given by getPages, so callers test the order as well as the names.
Lines pageNames(const IFGModel& model) {
  std::vector<const IFGPage*> pages;
  model.getPages(pages);
  Lines names;
  for (const IFGPage* page : pages) names.push_back(page->getName());
  return names;
}

Lines linkEnds(const IFGModel& model) {
  std::vector<const IFGLink*> links;
  model.getLinks(links);
  Lines ends;
  for (const IFGLink* link : links) ends.push_back(link->getFromPage() + ">" + link->getToPage());
  return ends;
}

TEST(Model, NewModelIsEmptyAndDeployable) {
  auto model = newModel();
  EXPECT_EQ("", model->getEntryPage());
  EXPECT_EQ("", model->getExitPage());
  EXPECT_EQ("", model->getErrorPage());
  EXPECT_EQ("", model->getReportToRun());
  EXPECT_EQ("", model->getDescription());
  EXPECT_TRUE(model->isDeployable());
  EXPECT_EQ(0, model->getRevision());
  EXPECT_TRUE(pageNames(*model).empty());
  EXPECT_TRUE(linkEnds(*model).empty());
  std::vector<const IFGScriptBlock*> blocks;
  model->getScriptMgr()->getBlocks(blocks);
  std::vector<const IFGDynamo*> dynamos;
  model->getDynamoMgr()->getDynamos(dynamos);
  EXPECT_TRUE(blocks.empty());
  EXPECT_TRUE(dynamos.empty());
}

TEST(Model, NewPageHasNameGivenAndEmptyFields) {
  auto model = newModel();
  IFGPage* page = model->addPage("Order Form");
  EXPECT_EQ("Order Form", page->getName());
  EXPECT_EQ("", page->getDescription());
  EXPECT_EQ(0, page->getLeft());
  EXPECT_EQ(0, page->getTop());
  // The lookup in another case must give the very same page object, not a copy.
  EXPECT_EQ(page, model->findPage("order form"));
}

TEST(Model, PageNamesAreUniqueIgnoringCase) {
  auto model = newModel();
  model->addPage("START");
  expectLogicException([&] { model->addPage("Start"); }, "CFGModel", 48);
  // The refused spelling must not replace the first one.
  EXPECT_EQ(Lines{"START"}, pageNames(*model));
  ASSERT_NE(nullptr, model->findPage("start"));
  EXPECT_EQ("START", model->findPage("start")->getName());
  // A prefix of a page name is not a match.
  EXPECT_EQ(nullptr, model->findPage("star"));
}

TEST(Model, PagesAreOrderedByFoldedBytes) {
  auto model = newModel();
  // The names are added out of order, so the expected list cannot arise from insertion order. The
  // escape \xC4 ends before the r, which is not a hexadecimal digit.
  for (const char* name : {"PageA", "Page_1", "b", "Page", "\xC4rger", "apple", "B2"}) {
    model->addPage(name);
  }
  // '_' (95) before folded 'a' (97); a prefix first; bytes above 127 after the letters.
  EXPECT_EQ((Lines{"apple", "b", "B2", "Page", "Page_1", "PageA", "\xC4rger"}),
            pageNames(*model));
}

TEST(Model, ListsAppendToTheCallersVector) {
  auto model = newModel();
  IFGPage* a = model->addPage("A");
  model->addLink("A", "A");
  // The vectors in this test start with a null entry, which would be lost if a call cleared or
  // overwrote the caller's vector.
  std::vector<IFGPage*> pages{nullptr};
  model->getPages(pages);
  EXPECT_EQ((std::vector<IFGPage*>{nullptr, a}), pages);
  std::vector<IFGLink*> links{nullptr};
  model->getLinks(links);
  ASSERT_EQ(2u, links.size());
  EXPECT_EQ(nullptr, links[0]);
  std::vector<IFGPage*> reached{nullptr};
  model->getPagesFrom("A", reached);
  EXPECT_EQ((std::vector<IFGPage*>{nullptr, a}), reached);
}

TEST(Model, LinksAreListedByFromPageThenInsertionOrder) {
  auto model = newModel();
  // The first pair fixes the element type, which the braced pairs after it then take. A>C is added
  // before A>B and must stay ahead of it, though B sorts before C, while both A links come before
  // those of B.
  for (auto [from, to] : {std::pair{"B", "A"}, {"A", "C"}, {"B", "C"}, {"A", "B"}}) {
    model->addLink(from, to);
  }
  EXPECT_EQ((Lines{"A>C", "A>B", "B>A", "B>C"}), linkEnds(*model));
  std::vector<const IFGLink*> fromA;
  // The vector holds const pointers, so the call goes through a const reference to the model.
  static_cast<const IFGModel&>(*model).getLinksFrom("a", fromA);
  ASSERT_EQ(2u, fromA.size());
  EXPECT_EQ("C", fromA[0]->getToPage());
  EXPECT_EQ("B", fromA[1]->getToPage());
}

TEST(Model, NewLinkHasEmptyCondition) {
  auto model = newModel();
  IFGLink* link = model->addLink("X", "Y");
  EXPECT_EQ("X", link->getFromPage());
  EXPECT_EQ("Y", link->getToPage());
  EXPECT_EQ("", link->getCondition()->getText());
  EXPECT_EQ(nullptr, link->getCondition()->getPart(0));
  EXPECT_EQ(link, model->findLink("x", "y"));
}

TEST(Model, LinkEndsNeedNotNamePages) {
  auto model = newModel();
  model->addLink("X", "Y");
  std::vector<IFGPage*> reached;
  model->getPagesFrom("X", reached);
  EXPECT_TRUE(reached.empty());
  // The link was made before this page existed; getPagesFrom must find the page now, so link ends
  // have to be matched with pages by name at the time of the call.
  model->addPage("Y");
  model->getPagesFrom("x", reached);
  ASSERT_EQ(1u, reached.size());
  EXPECT_EQ("Y", reached[0]->getName());
}

TEST(Model, PagesFromFollowLinkOrderAndSkipMissingPages) {
  auto model = newModel();
  model->addPage("Z");
  model->addPage("M");
  model->addLink("S", "Z");
  // The end without a page must be left out of the result, not returned as null. Z before M then
  // shows that the order is that of the links, not of the names.
  model->addLink("S", "Nowhere");
  model->addLink("S", "M");
  std::vector<IFGPage*> reached;
  model->getPagesFrom("S", reached);
  ASSERT_EQ(2u, reached.size());
  EXPECT_EQ("Z", reached[0]->getName());
  EXPECT_EQ("M", reached[1]->getName());
}

TEST(Model, LinkPairsAreUniqueIgnoringCase) {
  auto model = newModel();
  model->addLink("A", "B");
  expectLogicException([&] { model->addLink("a", "b"); }, "CFGModel", 109);
  EXPECT_EQ(Lines{"A>B"}, linkEnds(*model));
  model->addLink("B", "A");  // the other direction is another link
  EXPECT_EQ((Lines{"A>B", "B>A"}), linkEnds(*model));
}

TEST(Model, RemoveLinkRemovesOnlyThatPair) {
  auto model = newModel();
  model->addLink("A", "B");
  model->addLink("A", "C");
  model->addLink("A", "D");
  model->removeLink("A", "X");  // no such link: nothing happens
  model->removeLink("Q", "B");
  EXPECT_EQ((Lines{"A>B", "A>C", "A>D"}), linkEnds(*model));
  model->removeLink("a", "c");
  EXPECT_EQ((Lines{"A>B", "A>D"}), linkEnds(*model));
  EXPECT_EQ(nullptr, model->findLink("A", "C"));
}

TEST(Model, PageSettingsMustNameAPage) {
  // Pointers to members let one test body run for the entry, exit and error page; line is the one
  // the setter reports for an unknown page.
  struct Case {
    void (IFGModel::*set)(const std::string&);
    const std::string& (IFGModel::*get)() const;
    int line;
  };
  for (const Case& c : {Case{&IFGModel::setEntryPage, &IFGModel::getEntryPage, 154},
                        Case{&IFGModel::setExitPage, &IFGModel::getExitPage, 160},
                        Case{&IFGModel::setErrorPage, &IFGModel::getErrorPage, 272}}) {
    SCOPED_TRACE(c.line);
    auto model = newModel();
    model->addPage("Final");
    expectLogicException([&] { ((*model).*c.set)("Missing"); }, "CFGModel", c.line);
    EXPECT_EQ("", ((*model).*c.get)());
    ((*model).*c.set)("FINAL");  // kept as given, not in the page's own case
    EXPECT_EQ("FINAL", ((*model).*c.get)());
    // Refused a second time, now with a value already stored, to show that a failed call keeps the
    // old value and does not empty it.
    expectLogicException([&] { ((*model).*c.set)("Missing"); }, "CFGModel", c.line);
    EXPECT_EQ("FINAL", ((*model).*c.get)());
    ((*model).*c.set)("");
    // An empty name clears the setting, although no page is called that.
    EXPECT_EQ("", ((*model).*c.get)());
  }
}

TEST(Model, PlainSettingsAreStoredUnchecked) {
  auto model = newModel();
  model->setDeployable(false);
  model->setReportToRun("sales.rep");
  model->setDescription("two\r\nlines");
  // A negative revision is stored as it is.
  model->setRevision(-3);
  EXPECT_FALSE(model->isDeployable());
  EXPECT_EQ("sales.rep", model->getReportToRun());
  EXPECT_EQ("two\r\nlines", model->getDescription());
  EXPECT_EQ(-3, model->getRevision());
}

// A model with pages A, B, C and the links of a small graph, used by the remove and rename cases.
fgtest::ModelPtr graphModel() {
  auto model = newModel();
  for (const char* name : {"A", "B", "C"}) model->addPage(name);
  model->addLink("A", "C")->getCondition()->addRelationalExpr("x", 1, "1", 1);
  model->addLink("C", "A");
  model->addLink("A", "A");
  model->addLink("B", "C");
  // Spelt unlike page A on purpose: the cases below can tell a spelling that was kept ("a") from
  // one that was rewritten, and see that a setting is matched to its page without regard to case.
  model->setEntryPage("a");
  model->setExitPage("C");
  model->setErrorPage("A");
  return model;
}

// One removal and the state it must leave. With a nonzero line the removal is refused, the model
// must stay as it was, and the fields after line are not read.
struct RemoveCase {
  const char* title;
  const char* name;
  int line;  // 0: no exception
  Lines pagesAfter;
  Lines linksAfter;
  const char* entry;
  const char* exit;
  const char* error;
};

class ModelRemove : public ::testing::TestWithParam<RemoveCase> {};

// Base: graphModel(), with a link from Ghost, a link end that names no page.
TEST_P(ModelRemove, Table) {
  const RemoveCase& c = GetParam();
  auto model = graphModel();
  model->addLink("Ghost", "B");
  // Taken after the setup is complete, so a refused removal is compared with the whole starting
  // state.
  const Lines before = describe(*model);
  if (c.line != 0) {
    expectLogicException([&] { model->removePage(c.name); }, "CFGModel", c.line);
    EXPECT_EQ(before, describe(*model));
    return;
  }
  model->removePage(c.name);
  EXPECT_EQ(c.pagesAfter, pageNames(*model));
  EXPECT_EQ(c.linksAfter, linkEnds(*model));
  EXPECT_EQ(c.entry, model->getEntryPage());
  EXPECT_EQ(c.exit, model->getExitPage());
  EXPECT_EQ(c.error, model->getErrorPage());
}

// The base lists its links as A>C, A>A, B>C, C>A, Ghost>B. Removing "a" drops the links that start
// or end at A, which leaves B>C and Ghost>B, and empties the entry and error page while exit page
// C stays. A name used just as a link end, such as Ghost, cannot be removed as a page.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelRemove,
    ::testing::Values(
        // The link from A to itself goes once, and no link of another page goes with it.
        RemoveCase{"EntryAndErrorPage", "a", 0, {"B", "C"}, {"B>C", "Ghost>B"}, "", "C", ""},
        RemoveCase{"ExitPage", "C", 0, {"A", "B"}, {"A>A", "Ghost>B"}, "a", "", "A"},
        RemoveCase{"PlainPage", "B", 0, {"A", "C"}, {"A>C", "A>A", "C>A"}, "a", "C", "A"},
        RemoveCase{"LinkEndWithoutPage", "Ghost", 58, {}, {}, "", "", ""},
        RemoveCase{"Missing", "D", 58, {}, {}, "", "", ""},
        RemoveCase{"EmptyName", "", 58, {}, {}, "", "", ""}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(Model, RemovedExitPageCanBeSetEmptyAgain) {
  auto model = graphModel();
  model->removePage("C");
  // Removing C has emptied the exit page already; setting it empty again must not throw.
  model->setExitPage("");
  EXPECT_EQ("", model->getExitPage());
}

TEST(Model, RenameFollowsLinksAndSettings) {
  auto model = graphModel();
  // Pages are listed by name, so the renamed page moves from first place to between B and C. Its
  // links change at both ends, A>A becoming Bee>Bee, and keep their order among themselves.
  model->renamePage("A", "Bee");
  EXPECT_EQ((Lines{"B", "Bee", "C"}), pageNames(*model));
  EXPECT_EQ((Lines{"B>C", "Bee>C", "Bee>Bee", "C>Bee"}), linkEnds(*model));
  // The condition added to A>C must survive when that link is filed under its new name.
  EXPECT_EQ("(x,1,1,1)", describeCondition(*model->findLink("Bee", "C")->getCondition()));
  EXPECT_EQ("Bee", model->getEntryPage());  // was spelt "a"
  EXPECT_EQ("Bee", model->getErrorPage());
  EXPECT_EQ("C", model->getExitPage());
  EXPECT_EQ(nullptr, model->findPage("A"));
  EXPECT_EQ("Bee", model->findPage("BEE")->getName());
}

TEST(Model, RenamedLinksGoBehindLinksAlreadyFiledUnderTheNewName) {
  auto model = newModel();
  model->addPage("A");
  model->addLink("A", "Y");
  model->addLink("N", "X");  // no page N: a plain name
  model->addLink("A", "Z");
  // A>Y was added before N>X, yet the result is X, Y, Z: the links already under N stay in front,
  // and the moved ones follow in their own order.
  model->renamePage("A", "N");
  std::vector<const IFGLink*> fromN;
  static_cast<const IFGModel&>(*model).getLinksFrom("N", fromN);
  ASSERT_EQ(3u, fromN.size());
  EXPECT_EQ("X", fromN[0]->getToPage());
  EXPECT_EQ("Y", fromN[1]->getToPage());
  EXPECT_EQ("Z", fromN[2]->getToPage());
}

// One rename and the lists it must leave. With a nonzero line the rename is refused and the two
// lists are not read.
struct RenameCase {
  const char* title;
  const char* oldName;
  const char* newName;
  int line;  // 0: no exception
  Lines pagesAfter;
  Lines linksAfter;
};

class ModelRename : public ::testing::TestWithParam<RenameCase> {};

// Base: pages Start, Next; links Start>Next, Next>Start, Start>Other, Loose>Next (no page Loose).
TEST_P(ModelRename, Table) {
  const RenameCase& c = GetParam();
  auto model = newModel();
  model->addPage("Start");
  model->addPage("Next");
  model->addLink("Start", "Next");
  model->addLink("Next", "Start");
  model->addLink("Start", "Other");
  model->addLink("Loose", "Next");
  const Lines before = describe(*model);
  if (c.line != 0) {
    expectLogicException([&] { model->renamePage(c.oldName, c.newName); }, "CFGModel", c.line);
    EXPECT_EQ(before, describe(*model));
    return;
  }
  model->renamePage(c.oldName, c.newName);
  EXPECT_EQ(c.pagesAfter, pageNames(*model));
  EXPECT_EQ(c.linksAfter, linkEnds(*model));
}

// The checks have a fixed order. A change of case alone does nothing, even for a missing page, and
// START does not replace the spelling Start. Next comes a new name that is already a page (213),
// then a missing old name (215), then two links that would become the same pair (217). Gone to
// Next breaks two rules and so reports 213.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelRename,
    ::testing::Values(
        RenameCase{"CaseOnly", "Start", "START", 0, {"Next", "Start"},
                   {"Loose>Next", "Next>Start", "Start>Next", "Start>Other"}},
        RenameCase{"MissingCaseOnly", "Gone", "GONE", 0, {"Next", "Start"},
                   {"Loose>Next", "Next>Start", "Start>Next", "Start>Other"}},
        RenameCase{"ToExisting", "Start", "next", 213, {}, {}},
        RenameCase{"ExistingBeforeMissing", "Gone", "Next", 213, {}, {}},
        RenameCase{"Missing", "Gone", "New", 215, {}, {}},
        RenameCase{"LinkEndWithoutPage", "Loose", "Free", 215, {}, {}},
        RenameCase{"Plain", "start", "Begin", 0, {"Begin", "Next"},
                   {"Begin>Next", "Begin>Other", "Loose>Next", "Next>Begin"}},
        // The new name is already a link end without a page: its links are joined, not lost.
        RenameCase{"OntoLinkEnd", "Next", "Loose", 0, {"Loose", "Start"},
                   {"Loose>Loose", "Loose>Start", "Start>Loose", "Start>Other"}},
        // Start>Next would become Loose>Next, which exists; Start>Next would become Start>Other.
        RenameCase{"ClashOfFromPages", "Start", "Loose", 217, {}, {}},
        RenameCase{"ClashOfToPages", "Next", "Other", 217, {}, {}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(Model, RenameRefusesWhenTwoChangedLinksWouldMeet) {
  auto model = newModel();
  model->addPage("A");
  // B is a link end but not a page, so the rename gets past the check for an existing page name
  // and reaches the one for links.
  model->addLink("A", "B");
  model->addLink("B", "A");  // both would become B>B
  const Lines before = describe(*model);
  // No link B>B exists beforehand, so comparing the changed links with the existing ones would not
  // find this clash; they must also be compared with each other.
  expectLogicException([&] { model->renamePage("A", "B"); }, "CFGModel", 217);
  EXPECT_EQ(before, describe(*model));
  EXPECT_NE(nullptr, model->findPage("A"));
}

TEST(Model, DestroyingAModelWithEverythingInItIsClean) {
  auto model = graphModel();
  // Adds a block with a condition and a dynamo to the pages and links of the graph, so that the
  // destructor has some of each kind to free.
  IFGScriptBlock* block = model->getScriptMgr()->addBlock(-1);
  block->getCondition()->addRelationalExpr("v", 1, "w", 2);
  model->getDynamoMgr()->addDynamo("Q")->setSQL("select 1");
  model.reset();  // leaks would show under ASan
}

}  // namespace
