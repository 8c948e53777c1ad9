#pragma once
// The component's library loaded by path, its objects made through its class factories, and a
// client that records what it is asked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GSubClass.h"
#include "clsTimer.h"
#include "platform/com/activation.h"
#include "platform/com/clienttest.h"
#include "platform/com/errorinfo.h"
#include "platform/module.h"

class SubClasserLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.open(FG_SUBCLASSER_LIBRARY)) << library_.error();
    getClassObject_ = reinterpret_cast<DllGetClassObjectFunction>(library_.symbol("DllGetClassObject"));
    ASSERT_NE(getClassObject_, nullptr);
  }
  void TearDown() override {
    auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(library_.symbol("DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_OK) << "objects of the component still alive";
  }
  template <class I>
  I* create(const CLSID& clsid, const IID& iid) {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(getClassObject_(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    if (factory == nullptr) return nullptr;
    I* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object)), S_OK);
    factory->Release();
    return object;
  }
  // The description and source of the thread's error information.
  static std::pair<std::string, std::string> lastError() {
    const platform::comtest::ErrorRecord error = platform::comtest::takeError();
    return {error.description, error.source};
  }

  platform::Module library_;
  DllGetClassObjectFunction getClassObject_ = nullptr;
};

// The IUnknown and type-information members of a test's object of Interface, which answers
// IUnknown, IDispatch and Iid; made with one reference for the test, deleted by its last Release.
template <class Interface, const IID& Iid>
class TestDispatch : public Interface {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == Iid) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }

 protected:
  virtual ~TestDispatch() = default;

 private:
  ULONG refs_ = 1;
};

// A client that logs "<name>" for each WindowProc and can act inside it.
class TestClient final : public TestDispatch<ISubClass, IID_ISubClass> {
 public:
  TestClient(std::string name, std::vector<std::string>* log, int32_t response, int32_t answer)
      : name_(std::move(name)), log_(log), response_(response), answer_(answer) {}
  std::function<void()> inside;
  int32_t responseAfter = -1;  // the answer from MsgResponse once WindowProc ran, when set
  int32_t asked = 0;

  HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT get_MsgResponse(int32_t* response) override {
    ++asked;
    *response = ran_ && responseAfter >= 0 ? responseAfter : response_;
    return S_OK;
  }
  HRESULT put_MsgResponse(int32_t) override { return S_OK; }
  HRESULT WindowProc(int32_t, int32_t, int32_t, int32_t, int32_t* result) override {
    log_->push_back(name_);
    ran_ = true;
    if (inside) inside();
    *result = answer_;
    return S_OK;
  }
  void reset() { ran_ = false; }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  int32_t response_;
  int32_t answer_;
  bool ran_ = false;
};
