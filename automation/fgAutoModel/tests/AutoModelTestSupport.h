#pragma once
// The tests are plain clients of the model server: each test registers the server with fgwregsvr
// into a registry of its own, creates FAModel through the object library and calls it through
// the interfaces' virtual tables or late-bound. After each test every object must be gone and
// the library unloaded.
#include <cstdint>
#include <string>

#include "FGAUTOMODELLib.h"
#include "platform/com/clienttest.h"

namespace fgautomodel {

using platform::ComPtr;
using platform::comtest::boolean;
using platform::comtest::Bstr;
using platform::comtest::elementsOf;
using platform::comtest::ErrorRecord;
using platform::comtest::i4;
using platform::comtest::Late;
using platform::comtest::LateResult;
using platform::comtest::queryAs;
using platform::comtest::read;
using platform::comtest::readInt;
using platform::comtest::str;
using platform::comtest::take;
using platform::comtest::takeError;

inline bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A private registry with the server registered, an initialised apartment, and a new FAModel.
class AutoModelTest : public platform::comtest::InprocServerTest {
 protected:
  AutoModelTest() : InprocServerTest(FG_AUTOMODEL_SERVER, "fg_automodel") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InprocServerTest::SetUp());
    model = newModel();
    ASSERT_TRUE(model);
  }
  void releaseObjects() override { model.reset(); }

  static ComPtr<IFAModel> newModel() { return platform::comtest::create<IFAModel>(CLSID_FAModel, IID_IFAModel); }

  bool modified() const {
    VARIANT_BOOL flag = 99;
    EXPECT_EQ(model->get_Modified(&flag), S_OK);
    EXPECT_TRUE(flag == VARIANT_TRUE || flag == VARIANT_FALSE);
    return flag == VARIANT_TRUE;
  }
  // Stores and loads the model into a fresh object (a way to clear the flag).
  void clearModified() {
    const std::string file = (root_ / "clear.fgm").string();
    ASSERT_EQ(model->Store(Bstr(file)), S_OK);
    ASSERT_FALSE(modified());
  }

  ComPtr<IFAPageCollection> pages() const {
    ComPtr<IFAPageCollection> out;
    EXPECT_EQ(model->get_Pages(out.put()), S_OK);
    return out;
  }
  ComPtr<IFALinkCollection> links() const {
    ComPtr<IFALinkCollection> out;
    EXPECT_EQ(model->get_Links(out.put()), S_OK);
    return out;
  }
  ComPtr<IFAScriptBlockCollection> blocks() const {
    ComPtr<IFAScriptMgr> manager;
    EXPECT_EQ(model->get_ScriptMgr(manager.put()), S_OK);
    ComPtr<IFAScriptBlockCollection> out;
    EXPECT_EQ(manager->get_ScriptBlocks(out.put()), S_OK);
    return out;
  }
  ComPtr<IFADynamoCollection> dynamos() const {
    ComPtr<IFADynamoMgr> manager;
    EXPECT_EQ(model->get_DynamoMgr(manager.put()), S_OK);
    ComPtr<IFADynamoCollection> out;
    EXPECT_EQ(manager->get_Dynamos(out.put()), S_OK);
    return out;
  }

  ComPtr<IFAPage> addPage(const std::string& name, const std::string& description = "", int32_t x = 0,
                          int32_t y = 0) const {
    ComPtr<IFAPage> page;
    EXPECT_EQ(pages()->Add(Bstr(name), Bstr(description), x, y, page.put()), S_OK) << name;
    return page;
  }
  ComPtr<IFALink> addLink(const std::string& from, const std::string& to) const {
    ComPtr<IFALink> link;
    EXPECT_EQ(links()->Add(Bstr(from), Bstr(to), link.put()), S_OK) << from << ">" << to;
    return link;
  }

  ComPtr<IFAModel> model;
};

}  // namespace fgautomodel
