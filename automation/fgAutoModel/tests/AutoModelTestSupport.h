#pragma once
// The tests are plain clients of the model server: each test registers the server with fgwregsvr
// into a registry of its own, creates FAModel through the object library and calls it through
// the interfaces' virtual tables or late-bound. After each test every object must be gone and
// the library unloaded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FGAUTOMODELLib.h"
#include "platform/com/com.h"
#include "platform/com/comptr.h"

namespace fgautomodel {

using platform::ComPtr;

// An automation string argument, freed when it goes.
class Bstr {
 public:
  explicit Bstr(const std::string& text) : value_(platform::toBstr(text)) {}
  explicit Bstr(const std::u16string& text)
      : value_(SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()))) {}
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return value_; }

 private:
  BSTR value_;
};

// Takes a returned string, frees it and gives its 8-bit text.
inline std::string take(BSTR text) {
  std::string out = platform::fromBstr(text);
  SysFreeString(text);
  return out;
}

// Reads a string property through the virtual table.
template <class I>
std::string read(I* object, HRESULT (I::*getter)(BSTR*)) {
  BSTR text = nullptr;
  EXPECT_EQ((object->*getter)(&text), S_OK);
  return take(text);
}

template <class I>
int32_t readInt(I* object, HRESULT (I::*getter)(int32_t*)) {
  int32_t value = -12345;
  EXPECT_EQ((object->*getter)(&value), S_OK);
  return value;
}

// The thread's error information, taken.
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

inline bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

inline VARIANT i4(int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

inline VARIANT str(const std::string& value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = platform::toBstr(value);
  return v;
}

inline VARIANT boolean(VARIANT_BOOL value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value;
  return v;
}

// What a late-bound call gave back.
struct LateResult {
  HRESULT hr = E_UNEXPECTED;
  platform::Variant value;
  std::string source;
  std::string description;
  SCODE scode = S_OK;
};

// Calls a member late-bound by DISPID with the arguments in their written order (they are
// cleared afterwards). A put passes its value as the named DISPID_PROPERTYPUT argument.
inline void invokeInto(LateResult& out, IDispatch* object, DISPID id, uint16_t flags, std::vector<VARIANT> args) {
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()),
                       0};
  if (flags & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  EXCEPINFO exception{};
  uint32_t argumentError = 0;
  out.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &out.value, &exception, &argumentError);
  out.source = platform::fromBstr(exception.bstrSource);
  out.description = platform::fromBstr(exception.bstrDescription);
  out.scode = exception.scode;
  platform::clearExcepInfo(&exception);
  for (VARIANT& v : reversed) VariantClear(&v);
}

inline DISPID dispIdOf(IDispatch* object, const std::string& name) {
  const std::u16string wide = platform::utf8ToUtf16(name);
  OLECHAR* names[] = {const_cast<OLECHAR*>(wide.c_str())};
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << name;
  return id;
}

// Late-bound access to one object, by member name (GetIDsOfNames) or by the DISPIDs the
// interface fixes.
class Late {
 public:
  Late(IDispatch* object, bool byName) : object_(object), byName_(byName) {}

  void get(LateResult& out, const std::string& name, DISPID id, std::vector<VARIANT> args = {}) const {
    invokeInto(out, object_, idFor(name, id), DISPATCH_PROPERTYGET, std::move(args));
  }
  void call(LateResult& out, const std::string& name, DISPID id, std::vector<VARIANT> args = {}) const {
    invokeInto(out, object_, idFor(name, id), DISPATCH_METHOD, std::move(args));
  }
  HRESULT put(const std::string& name, DISPID id, VARIANT value) const {
    LateResult out;
    invokeInto(out, object_, idFor(name, id), DISPATCH_PROPERTYPUT, {value});
    return out.hr;
  }
  std::string getText(const std::string& name, DISPID id) const {
    LateResult out;
    get(out, name, id);
    EXPECT_EQ(out.hr, S_OK) << name << ": " << out.description;
    EXPECT_EQ(out.value->vt, VT_BSTR) << name;
    return out.value->vt == VT_BSTR ? platform::fromBstr(out.value->bstrVal) : std::string();
  }
  int32_t getInt(const std::string& name, DISPID id) const {
    LateResult out;
    get(out, name, id);
    EXPECT_EQ(out.hr, S_OK) << name;
    EXPECT_EQ(out.value->vt, VT_I4) << name;
    return out.value->lVal;
  }
  // An object result, with its own reference.
  ComPtr<IDispatch> object(LateResult& out) const {
    if (out.value->vt != VT_DISPATCH || out.value->pdispVal == nullptr) return ComPtr<IDispatch>();
    out.value->pdispVal->AddRef();
    return ComPtr<IDispatch>(out.value->pdispVal);
  }

 private:
  DISPID idFor(const std::string& name, DISPID id) const {
    if (!byName_) return id;
    const DISPID named = dispIdOf(object_, name);
    EXPECT_EQ(named, id) << name;
    return named;
  }

  IDispatch* object_;
  bool byName_;
};

template <class I>
ComPtr<I> queryAs(IUnknown* object, const IID& iid) {
  ComPtr<I> out;
  EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(out.put())), S_OK);
  return out;
}

// Every element of an enumerator, as the interface asked for.
template <class I>
std::vector<ComPtr<I>> elementsOf(IUnknown* enumerator, const IID& iid) {
  std::vector<ComPtr<I>> out;
  ComPtr<IEnumVARIANT> items = queryAs<IEnumVARIANT>(enumerator, IID_IEnumVARIANT);
  if (!items) return out;
  for (;;) {
    VARIANT item;
    VariantInit(&item);
    ULONG fetched = 0;
    if (items->Next(1, &item, &fetched) != S_OK) break;
    EXPECT_EQ(item.vt, VT_DISPATCH);
    if (item.vt == VT_DISPATCH && item.pdispVal != nullptr) out.push_back(queryAs<I>(item.pdispVal, iid));
    VariantClear(&item);
  }
  return out;
}

// A private registry with the server registered, an initialised apartment, and a new FAModel.
class AutoModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "fg_automodel_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("FIELDGATE_REGISTRY_DIR", (root_ / "registry").c_str(), 1);
    ASSERT_EQ(regsvr(""), 0);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    model = newModel();
    ASSERT_TRUE(model);
  }
  void TearDown() override {
    model.reset();
    SetErrorInfo(0, nullptr);
    // Every reference of the test is released: the server can unload, and does.
    CoFreeUnusedLibraries();
    EXPECT_EQ(dlopen(FG_AUTOMODEL_SERVER, RTLD_NOW | RTLD_NOLOAD), nullptr) << "objects of the server still alive";
    CoUninitialize();
    unsetenv("FIELDGATE_REGISTRY_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Runs fgwregsvr with the options on the server; its exit status.
  static int regsvr(const std::string& options) {
    const std::string command =
        std::string(FG_COM_REGSVR) + " -s " + options + " " + FG_AUTOMODEL_SERVER + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static ComPtr<IFAModel> newModel() {
    ComPtr<IFAModel> created;
    EXPECT_EQ(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                               reinterpret_cast<void**>(created.put())),
              S_OK);
    return created;
  }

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

  std::filesystem::path root_;
  ComPtr<IFAModel> model;
};

}  // namespace fgautomodel
