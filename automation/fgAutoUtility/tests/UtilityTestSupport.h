#pragma once
// The tests are plain clients of the utility server: each test registers the server with
// fgwregsvr into a registry of its own and creates its objects through the object library. After
// each test every object must be gone and the library unloaded.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "FGAUTOUTILITYLib.h"
#include "platform/com/com.h"
#include "platform/com/comptr.h"

namespace fgautoutility {

using platform::ComPtr;

class Bstr {
 public:
  explicit Bstr(const std::string& text) : value_(platform::toBstr(text)) {}
  explicit Bstr(const std::u16string& text)
      : value_(SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()))) {}
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return value_; }
  BSTR* put() { return &value_; }
  std::string text() const { return platform::fromBstr(value_); }

 private:
  BSTR value_;
};

inline std::string take(BSTR text) {
  std::string out = platform::fromBstr(text);
  SysFreeString(text);
  return out;
}

struct ErrorRecord {
  bool present = false;
  GUID guid = GUID_NULL;
  std::string source;
  std::string description;
};

inline ErrorRecord takeError() {
  ErrorRecord record;
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK) return record;
  record.present = true;
  info->GetGUID(&record.guid);
  BSTR text = nullptr;
  info->GetSource(&text);
  record.source = take(text);
  text = nullptr;
  info->GetDescription(&text);
  record.description = take(text);
  info->Release();
  return record;
}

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

template <class I>
ComPtr<I> create(const CLSID& clsid, const IID& iid) {
  ComPtr<I> out;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(out.put())), S_OK);
  return out;
}

// A private registry with the server registered, an initialised apartment and a scratch folder.
class UtilityServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "fg_autoutility_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("FIELDGATE_REGISTRY_DIR", (root_ / "registry").c_str(), 1);
    const std::string command = std::string(FG_COM_REGSVR) + " -s " + FG_AUTOUTILITY_SERVER + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(CoInitializeEx(nullptr, apartment()), S_OK);
  }
  void TearDown() override {
    releaseObjects();
    SetErrorInfo(0, nullptr);
    CoFreeUnusedLibraries();
    EXPECT_EQ(dlopen(FG_AUTOUTILITY_SERVER, RTLD_NOW | RTLD_NOLOAD), nullptr) << "objects of the server still alive";
    CoUninitialize();
    unsetenv("FIELDGATE_REGISTRY_DIR");
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  virtual void releaseObjects() {}
  virtual uint32_t apartment() const { return COINIT_APARTMENTTHREADED; }

  std::filesystem::path root_;
};

}  // namespace fgautoutility
