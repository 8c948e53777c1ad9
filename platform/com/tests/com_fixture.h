#pragma once
// A private registry folder and an initialised apartment for one test, and a late-bound caller.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/clienttest.h"
#include "platform/com/com.h"

using platform::comtest::i4;
using platform::comtest::str;

class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::comtest::makeScratchRegistry("fg_com");
    ASSERT_FALSE(root_.empty());
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    platform::comtest::removeScratchRegistry(root_);
  }

  // DISPID_UNKNOWN for a name the object does not know (or cannot be asked).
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
    return platform::comtest::invoke(object, id, flags, std::move(args), result, exception);
  }

  std::filesystem::path root_;
};
