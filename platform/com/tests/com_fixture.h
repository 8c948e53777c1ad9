#pragma once
// A private registry folder and an initialised apartment for one test, and a late-bound caller.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/com.h"

class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "fg_com_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("FIELDGATE_REGISTRY_DIR", (root_ / "registry").c_str(), 1);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    unsetenv("FIELDGATE_REGISTRY_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  static VARIANT i4(int32_t v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_I4;
    out.lVal = v;
    return out;
  }
  static VARIANT text(const char* v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BSTR;
    out.bstrVal = platform::toBstr(v);
    return out;
  }

  static DISPID idOf(IDispatch* object, const char16_t* name) {
    OLECHAR* names[] = {const_cast<OLECHAR*>(name)};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return DISPID_UNKNOWN;
    return id;
  }

  // Calls a member by name with the arguments in their written order (they are cleared after).
  static HRESULT call(IDispatch* object, const char16_t* name, uint16_t flags, std::vector<VARIANT> args,
                      VARIANT* result, EXCEPINFO* exception = nullptr) {
    const DISPID id = idOf(object, name);
    if (id == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
    if (flags & DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &putId;
      params.cNamedArgs = 1;
    }
    uint32_t argumentError = 0;
    const HRESULT hr =
        object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, exception, &argumentError);
    for (VARIANT& v : reversed) VariantClear(&v);
    return hr;
  }

  std::filesystem::path root_;
};
