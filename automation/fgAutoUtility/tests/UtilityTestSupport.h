#pragma once
// The tests are plain clients of the utility server: each test registers the server with
// fgwregsvr into a registry of its own and creates its objects through the object library. After
// each test every object must be gone and the library unloaded.
#include <atomic>
#include <string>

#include "FGAUTOUTILITYLib.h"
#include "platform/com/clienttest.h"

namespace fgautoutility {

using platform::ComPtr;
using platform::comtest::Bstr;
using platform::comtest::create;
using platform::comtest::ErrorRecord;
using platform::comtest::take;
using platform::comtest::takeError;

// A counted object of the test's own; it offers IDispatch unless told not to.
class TestObject final : public IDispatch {
 public:
  explicit TestObject(bool dispatch = true) : dispatch_(dispatch) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || (dispatch_ && iid == IID_IDispatch)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }  // lives on the test's stack
  ULONG refs() const { return refs_; }
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  bool dispatch_;
  std::atomic<ULONG> refs_{0};
};

// A private registry with the server registered, an initialised apartment and a scratch folder.
class UtilityServerTest : public platform::comtest::InprocServerTest {
 protected:
  UtilityServerTest() : InprocServerTest(FG_AUTOUTILITY_SERVER, "fg_autoutility") {}
};

}  // namespace fgautoutility
