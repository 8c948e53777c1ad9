// The IUnknown of objects that stand on their own, with one interface or more.
#include <gtest/gtest.h>

#include "platform/com/errorinfo.h"
#include "platform/com/standaloneobject.h"

namespace {

// Both classes below add to this count from their destructors. A test sets it to zero first and
// reads it afterwards, since an object that has deleted itself can no longer be asked anything.
int destroyed = 0;

class Factory final : public platform::StandaloneObject<IClassFactory, IID_IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
    *object = nullptr;
    return E_NOTIMPL;
  }
  HRESULT LockServer(int32_t) override { return S_OK; }

 private:
  // The private destructor keeps tests from deleting the object directly, so its end has to come
  // through Release.
  ~Factory() override { ++destroyed; }
};

// Two interfaces, the second offered through its own findInterface.
class Record final : public platform::StandaloneObject<IErrorInfo, IID_IErrorInfo, ISupportErrorInfo> {
 public:
  HRESULT GetGUID(GUID*) override { return E_NOTIMPL; }
  HRESULT GetSource(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetDescription(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetHelpFile(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetHelpContext(uint32_t*) override { return E_NOTIMPL; }
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }

 private:
  ~Record() override { ++destroyed; }
  // The cast moves the pointer to the second base, whose table of methods differs from the first
  // one's. No reference is added here, and ids other than this one go on to the base class.
  void* findInterface(REFIID iid) override {
    if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    return StandaloneObject::findInterface(iid);
  }
};

TEST(StandaloneObject, AnswersItsInterfacesAndCountsEachHandedOutReference) {
  destroyed = 0;
  auto* factory = new Factory();
  // A new object starts at zero, so the creator must take the first reference itself.
  EXPECT_EQ(factory->AddRef(), 1u);
  void* out = reinterpret_cast<void*>(1);
  ASSERT_EQ(factory->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IClassFactory*>(factory));
  ASSERT_EQ(factory->QueryInterface(IID_IClassFactory, &out), S_OK);
  EXPECT_EQ(out, static_cast<IClassFactory*>(factory));
  // A non-null start value shows that a refused query really writes null.
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->QueryInterface(IID_IErrorInfo, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // One AddRef and two successful queries make three references. The refused query and the one
  // without an out pointer added none, so this Release leaves 2.
  EXPECT_EQ(factory->Release(), 2u);
  EXPECT_EQ(factory->Release(), 1u);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST(StandaloneObject, FurtherInterfacesShareTheOneCount) {
  destroyed = 0;
  auto* record = new Record();
  record->AddRef();
  ISupportErrorInfo* support = nullptr;
  ASSERT_EQ(record->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
  EXPECT_EQ(support, static_cast<ISupportErrorInfo*>(record));
  IUnknown* unknown = nullptr;
  ASSERT_EQ(support->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IErrorInfo*>(record));  // IUnknown is always the first interface
  // The count stands at 3: AddRef, the query on record and the query on support. Releasing through
  // either interface lowers the same number, so the object lives until the third Release.
  EXPECT_EQ(support->Release(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(static_cast<IErrorInfo*>(record)->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
