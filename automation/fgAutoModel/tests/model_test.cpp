// FAModel through its virtual table: settings, the Modified flag, pages reached from a page,
// loading and storing.
#include <fstream>
#include <string>
#include <vector>

#include "AutoModelTestSupport.h"
#include "platform/com/safearray.h"

namespace fgautomodel {
namespace {

using ModelTest = AutoModelTest;

std::vector<std::string> namesOf(VARIANT& names) {
  std::vector<std::string> out;
  EXPECT_EQ(names.vt, VT_ARRAY | VT_BSTR);
  // EXPECT_EQ records a failure but does not stop the function, so this return keeps parray from
  // being read when the variant holds something else.
  if (names.vt != (VT_ARRAY | VT_BSTR)) return out;
  int32_t lower = -1;
  int32_t upper = -1;
  EXPECT_EQ(SafeArrayGetLBound(names.parray, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(names.parray, 1, &upper), S_OK);
  EXPECT_EQ(lower, 0);
  // The upper bound is inclusive: two names give 0 to 1. An empty array has bounds 0 and -1, so
  // the loop body does not run.
  for (int32_t i = lower; i <= upper; ++i) {
    BSTR name = nullptr;
    // SafeArrayGetElement returns a copy of the string that the caller owns, which is why it goes
    // to take. The array itself stays with the variant.
    EXPECT_EQ(SafeArrayGetElement(names.parray, &i, &name), S_OK);
    out.push_back(take(name));
  }
  return out;
}

TEST_F(ModelTest, NewModelHoldsAnEmptyDeployableModel) {
  EXPECT_FALSE(modified());
  VARIANT_BOOL deployable = 0;
  EXPECT_EQ(model->get_Deployable(&deployable), S_OK);
  EXPECT_EQ(deployable, VARIANT_TRUE);
  // The five text getters share one signature, so a list of member pointers runs the same checks
  // on each.
  for (auto getter : {&IFAModel::get_EntryPage, &IFAModel::get_ExitPage, &IFAModel::get_ErrorPage,
                      &IFAModel::get_ReportToRun, &IFAModel::get_Description}) {
    BSTR text = nullptr;
    EXPECT_EQ((model.get()->*getter)(&text), S_OK);
    // A null BSTR commonly stands for empty text too, so the comparison with "" might not notice
    // one; the pointer is checked on its own first.
    EXPECT_NE(text, nullptr) << "an empty text is an empty string, never a null one";
    EXPECT_EQ(take(text), "");
  }
  EXPECT_EQ(readInt(pages().get(), &IFAPageCollection::get_Count), 0);
  EXPECT_EQ(readInt(links().get(), &IFALinkCollection::get_Count), 0);
  EXPECT_EQ(readInt(blocks().get(), &IFAScriptBlockCollection::get_Count), 0);
  EXPECT_EQ(readInt(dynamos().get(), &IFADynamoCollection::get_Count), 0);
}

TEST_F(ModelTest, EntryPageIgnoresTheSameNameInAnotherCase) {
  addPage("Start");
  ASSERT_EQ(model->put_EntryPage(Bstr("Start")), S_OK);
  clearModified();
  // The new name is compared with the current one without case, so this call succeeds but neither
  // replaces "Start" nor sets the flag.
  EXPECT_EQ(model->put_EntryPage(Bstr("START")), S_OK);
  EXPECT_FALSE(modified());
  EXPECT_EQ(read(model.get(), &IFAModel::get_EntryPage), "Start");
  // The empty name is accepted although no page is called that: it removes the entry page, which
  // is a change and sets the flag.
  EXPECT_EQ(model->put_EntryPage(Bstr("")), S_OK);
  EXPECT_TRUE(modified());
  EXPECT_EQ(read(model.get(), &IFAModel::get_EntryPage), "");
}

// Unlike put_EntryPage, these setters do not compare with the current value. The page Done has to
// exist first, since the exit and error page setters refuse names of missing pages.
TEST_F(ModelTest, SettersMarkTheModelEvenWithTheSameValue) {
  addPage("Done");
  struct Case {
    HRESULT (IFAModel::*put)(BSTR);
    HRESULT (IFAModel::*get)(BSTR*);
    const char* value;
  };
  // The report is plain text that needs no matching page. The description ends in a character of
  // three UTF-8 bytes, so the conversion to a BSTR and back is covered as well.
  const Case cases[] = {
      {&IFAModel::put_ExitPage, &IFAModel::get_ExitPage, "Done"},
      {&IFAModel::put_ErrorPage, &IFAModel::get_ErrorPage, "Done"},
      {&IFAModel::put_ReportToRun, &IFAModel::get_ReportToRun, "reports/orders.rpt"},
      {&IFAModel::put_Description, &IFAModel::get_Description, "Orders \xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 2; ++round) {  // the second round puts the current value
      // Cleared in each round, or the flag left by the first round would hide a second put that
      // did not set it.
      clearModified();
      EXPECT_EQ((model.get()->*c.put)(Bstr(c.value)), S_OK) << c.value;
      EXPECT_TRUE(modified()) << c.value << " round " << round;
      EXPECT_EQ(read(model.get(), c.get), c.value);
    }
  }
}

TEST_F(ModelTest, NamesOfMissingPagesAreRefusedAndChangeNothing) {
  addPage("Start");
  clearModified();
  // The same model goes through all three setters, so the flag must still be clear after each
  // refusal, not just after the last.
  for (auto put : {&IFAModel::put_EntryPage, &IFAModel::put_ExitPage, &IFAModel::put_ErrorPage}) {
    EXPECT_EQ((model.get()->*put)(Bstr("Nowhere")), E_FAIL);
    const ErrorRecord error = takeError();
    EXPECT_TRUE(startsWith(error.description, "CCOLogicException: CFGModel line: ")) << error.description;
    EXPECT_EQ(error.guid, IID_IFAModel);
    // Errors raised by the model itself carry this source, whereas calls on removed items report
    // an empty one.
    EXPECT_EQ(error.source, "KestrinFieldgate.Model.mir2");
    EXPECT_FALSE(modified());
  }
  EXPECT_EQ(read(model.get(), &IFAModel::get_ExitPage), "");
}

TEST_F(ModelTest, DeployableTakesOnlyTheTwoBooleans) {
  VARIANT_BOOL value = 0;
  // VARIANT_TRUE is -1 and VARIANT_FALSE is 0, so 1 and -2 are neither. They are ignored, yet the
  // call reports S_OK, so a caller cannot tell from the result that nothing was stored.
  EXPECT_EQ(model->put_Deployable(1), S_OK);
  EXPECT_EQ(model->put_Deployable(-2), S_OK);
  EXPECT_FALSE(modified());
  EXPECT_EQ(model->put_Deployable(VARIANT_TRUE), S_OK);
  EXPECT_FALSE(modified()) << "the value it already has";
  EXPECT_EQ(model->put_Deployable(VARIANT_FALSE), S_OK);
  EXPECT_TRUE(modified());
  EXPECT_EQ(model->get_Deployable(&value), S_OK);
  EXPECT_EQ(value, VARIANT_FALSE);
  clearModified();
  // The value 1 is tried again now that the setting is false. While it was true, ignoring 1 and
  // treating it as true looked the same; here only ignoring it leaves VARIANT_FALSE and a clear
  // flag.
  EXPECT_EQ(model->put_Deployable(1), S_OK);
  EXPECT_EQ(model->get_Deployable(&value), S_OK);
  EXPECT_EQ(value, VARIANT_FALSE);
  EXPECT_FALSE(modified());
  EXPECT_EQ(model->put_Deployable(VARIANT_TRUE), S_OK);
  EXPECT_TRUE(modified());
}

TEST_F(ModelTest, CollectionsAreKeptManagersAreMadeAnew) {
  ComPtr<IFAPageCollection> first;
  ComPtr<IFAPageCollection> second;
  ASSERT_EQ(model->get_Pages(first.put()), S_OK);
  ASSERT_EQ(model->get_Pages(second.put()), S_OK);
  // Both pointers are held during the comparison, so equal addresses mean one shared object and,
  // for the managers below, different addresses mean two live ones.
  EXPECT_EQ(first.get(), second.get());
  ComPtr<IFALinkCollection> links1;
  ComPtr<IFALinkCollection> links2;
  ASSERT_EQ(model->get_Links(links1.put()), S_OK);
  ASSERT_EQ(model->get_Links(links2.put()), S_OK);
  EXPECT_EQ(links1.get(), links2.get());

  ComPtr<IFAScriptMgr> scripts1;
  ComPtr<IFAScriptMgr> scripts2;
  ASSERT_EQ(model->get_ScriptMgr(scripts1.put()), S_OK);
  ASSERT_EQ(model->get_ScriptMgr(scripts2.put()), S_OK);
  EXPECT_NE(scripts1.get(), scripts2.get());
  ComPtr<IFADynamoMgr> dynamos1;
  ComPtr<IFADynamoMgr> dynamos2;
  ASSERT_EQ(model->get_DynamoMgr(dynamos1.put()), S_OK);
  ASSERT_EQ(model->get_DynamoMgr(dynamos2.put()), S_OK);
  EXPECT_NE(dynamos1.get(), dynamos2.get());
  // Fetching collections and managers only reads, so it must not mark the model.
  EXPECT_FALSE(modified());
}

TEST_F(ModelTest, PagesFromSkipLinksToMissingPagesAndRemoveLinksFromKeepsThem) {
  for (const char* name : {"A", "B", "C"}) addPage(name);
  addLink("A", "B");
  addLink("A", "C");
  // X is not a page: a link may name a missing target, and this one is what sets GetPagesFrom and
  // RemoveLinksFrom apart from a plain search by start page.
  addLink("A", "X");
  addLink("B", "A");
  platform::Variant names;
  // The lower-case "a" matches page A. Of its three links the one to X is skipped, which leaves B
  // and C in the order the links were added.
  ASSERT_EQ(model->GetPagesFrom(Bstr("a"), &names), S_OK);
  EXPECT_EQ(namesOf(names.get()), (std::vector<std::string>{"B", "C"}));
  platform::Variant none;
  // An unknown page is not an error: the call succeeds with an empty string array, not with an
  // empty variant.
  ASSERT_EQ(model->GetPagesFrom(Bstr("NoSuchPage"), &none), S_OK);
  EXPECT_EQ(namesOf(none.get()), std::vector<std::string>{});

  clearModified();
  EXPECT_EQ(model->RemoveLinksFrom(Bstr("A")), S_OK);
  EXPECT_TRUE(modified());
  // Four links less A to B and A to C leave two: A to X, kept because its target is missing, and B
  // to A, which starts elsewhere.
  EXPECT_EQ(readInt(links().get(), &IFALinkCollection::get_Count), 2);
  ComPtr<IFALink> kept;
  EXPECT_EQ(links()->Item(Bstr("A"), Bstr("X"), kept.put()), S_OK);
  EXPECT_TRUE(kept);
  clearModified();
  EXPECT_EQ(model->RemoveLinksFrom(Bstr("C")), S_OK);
  EXPECT_TRUE(modified()) << "also when nothing was removed";
}

TEST_F(ModelTest, RenamePage) {
  addPage("A");
  addPage("B");
  clearModified();
  // A rename that differs only in case succeeds and sets the flag, but the stored name stays "A",
  // as the read below shows.
  EXPECT_EQ(model->RenamePage(Bstr("A"), Bstr("a")), S_OK);
  EXPECT_TRUE(modified());
  ComPtr<IFAPage> page;
  ASSERT_EQ(pages()->Item(Bstr("A"), page.put()), S_OK);
  EXPECT_EQ(read(page.get(), &IFAPage::get_Name), "A");

  clearModified();
  // "b" collides with page B because names are compared without case. The refusal, like that for
  // the missing page Gone, leaves the flag clear.
  EXPECT_EQ(model->RenamePage(Bstr("A"), Bstr("b")), E_FAIL);
  EXPECT_TRUE(startsWith(takeError().description, "CCOLogicException: CFGModel line: "));
  EXPECT_EQ(model->RenamePage(Bstr("Gone"), Bstr("New")), E_FAIL);
  EXPECT_FALSE(modified());
  EXPECT_EQ(model->RenamePage(Bstr("A"), Bstr("Start")), S_OK);
  // The object was fetched under the old name and now reports the new one, so it is tied to the
  // page and not to the name it was looked up with.
  EXPECT_EQ(read(page.get(), &IFAPage::get_Name), "Start") << "the page object follows its page";
}

TEST_F(ModelTest, LoadOfAMissingFileFailsWithTheReadersMessages) {
  addPage("Kept");
  const std::string missing = (root_ / "missing.fgm").string();
  EXPECT_EQ(model->Load(Bstr(missing)), E_FAIL);
  const ErrorRecord error = takeError();
  EXPECT_EQ(error.guid, IID_IFAModel);
  EXPECT_EQ(error.source, "KestrinFieldgate.Model.mir2");
  // The message has to contain the full path, so that the user can see which file could not be
  // read.
  EXPECT_NE(error.description.find(missing), std::string::npos) << error.description;
  EXPECT_FALSE(modified()) << "a load clears the flag whatever its result";
  // The failed load did not empty the model: the page added beforehand is still there.
  EXPECT_EQ(readInt(pages().get(), &IFAPageCollection::get_Count), 1);
}

TEST_F(ModelTest, StoreIntoAFolderThatCannotBeWrittenLeavesTheModelModified) {
  // A path below a plain file cannot be written, not even by root.
  const std::filesystem::path blocker = root_ / "plain-file";
  { std::ofstream(blocker.string()) << "x"; }
  const std::string target = (blocker / "model.fgm").string();
  // The flag has to be clear beforehand, or the check at the end could not show that the failed
  // store set it.
  ASSERT_FALSE(modified());
  EXPECT_EQ(model->Store(Bstr(target)), E_FAIL);
  const ErrorRecord error = takeError();
  EXPECT_EQ(error.guid, IID_IFAModel);
  EXPECT_FALSE(error.description.empty());
  EXPECT_TRUE(modified()) << "a failed store sets the flag, also when it was clear";
}

TEST_F(ModelTest, LoadAddsToWhatTheModelHolds) {
  addPage("FromFile");
  const std::string file = (root_ / "one.fgm").string();
  ASSERT_EQ(model->Store(Bstr(file)), S_OK);
  // A second model object, so that the page read from the file is told apart from the one added to
  // it directly.
  ComPtr<IFAModel> other = newModel();
  ComPtr<IFAPageCollection> otherPages;
  ASSERT_EQ(other->get_Pages(otherPages.put()), S_OK);
  ComPtr<IFAPage> own;
  ASSERT_EQ(otherPages->Add(Bstr("Own"), Bstr(""), 0, 0, own.put()), S_OK);
  EXPECT_EQ(other->Load(Bstr(file)), S_OK);
  // One own page plus one from the file make 2: Load merges and does not replace. A caller who
  // wants only the file's content needs a fresh model.
  EXPECT_EQ(readInt(otherPages.get(), &IFAPageCollection::get_Count), 2);
  // Starts as true, so the false expected below must really have been written by the getter.
  VARIANT_BOOL flag = VARIANT_TRUE;
  EXPECT_EQ(other->get_Modified(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
}

TEST_F(ModelTest, NullOutPointersAreRefused) {
  EXPECT_EQ(model->get_Modified(nullptr), E_POINTER);
  EXPECT_EQ(model->get_EntryPage(nullptr), E_POINTER);
  EXPECT_EQ(model->get_Pages(nullptr), E_POINTER);
  EXPECT_EQ(model->GetPagesFrom(Bstr("A"), nullptr), E_POINTER);
  // No page A was added in this test, so the null pointer must be refused even though the lookup
  // has nothing to find.
  EXPECT_EQ(pages()->Item(Bstr("A"), nullptr), E_POINTER);
}

}  // namespace
}  // namespace fgautomodel
