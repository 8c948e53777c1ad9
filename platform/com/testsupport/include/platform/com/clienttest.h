#pragma once
// What the tests of an in-process server need as its clients: a registry of the test's own with
// the server registered by fgwregsvr, objects made through the object library, calls through the
// virtual tables or late-bound by name or DISPID, the thread's error information after a failed
// call, and strings and variants that free themselves. Tests link platform_com_testsupport.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/comptr.h"

class ITypeInfo;

namespace platform::comtest {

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
  BSTR* put() { return &value_; }
  std::string text() const { return platform::fromBstr(value_); }

 private:
  BSTR value_;
};

// Takes a returned string, frees it and gives its 8-bit text.
std::string take(BSTR text);

// Reads a string property through the virtual table; a getter never gives a null string.
template <class I>
std::string read(I* object, HRESULT (I::*getter)(BSTR*)) {
  BSTR text = nullptr;
  EXPECT_EQ((object->*getter)(&text), S_OK);
  EXPECT_NE(text, nullptr) << "a getter never gives a null string";
  return take(text);
}

template <class I>
int32_t readInt(I* object, HRESULT (I::*getter)(int32_t*)) {
  int32_t value = -12345;
  EXPECT_EQ((object->*getter)(&value), S_OK);
  return value;
}

template <class Collection>
int32_t countOf(Collection* collection) {
  int32_t count = -1;
  EXPECT_EQ(collection->get_Count(&count), S_OK);
  return count;
}

// The thread's error information, taken.
struct ErrorRecord {
  bool present = false;
  GUID guid = GUID_NULL;
  std::string source;
  std::string description;
};
ErrorRecord takeError();

VARIANT i4(int32_t value);
VARIANT str(const std::string& value);
VARIANT boolean(bool value);

// Calls a member by DISPID with the arguments in their written order (they are cleared after).
// A put passes its value as the named DISPID_PROPERTYPUT argument.
HRESULT invoke(IDispatch* object, DISPID id, uint16_t flags, std::vector<VARIANT> args, VARIANT* result,
               EXCEPINFO* exception = nullptr);

// The DISPID of a member name, expected to be known.
DISPID dispIdOf(IDispatch* object, const std::string& name);

// What a late-bound call gave back.
struct LateResult {
  HRESULT hr = E_UNEXPECTED;
  platform::Variant value;
  std::string source;
  std::string description;
  SCODE scode = S_OK;
};
void invokeInto(LateResult& out, IDispatch* object, DISPID id, uint16_t flags, std::vector<VARIANT> args);

// Late-bound access to one object, by member name (GetIDsOfNames) or by the DISPIDs the
// interface fixes.
class Late {
 public:
  Late(IDispatch* object, bool byName) : object_(object), byName_(byName) {}

  void get(LateResult& out, const std::string& name, DISPID id, std::vector<VARIANT> args = {}) const;
  void call(LateResult& out, const std::string& name, DISPID id, std::vector<VARIANT> args = {}) const;
  HRESULT put(const std::string& name, DISPID id, VARIANT value) const;
  std::string getText(const std::string& name, DISPID id) const;
  int32_t getInt(const std::string& name, DISPID id) const;
  // An object result, with its own reference.
  ComPtr<IDispatch> object(LateResult& out) const;

 private:
  DISPID idFor(const std::string& name, DISPID id) const;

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

// Every element of a collection's _NewEnum.
template <class I, class Collection>
std::vector<ComPtr<I>> itemsOf(Collection* collection, const IID& iid) {
  ComPtr<IUnknown> enumerator;
  EXPECT_EQ(collection->get__NewEnum(enumerator.put()), S_OK);
  if (!enumerator) return {};
  return elementsOf<I>(enumerator.get(), iid);
}

// A new object of an in-process class.
template <class I>
ComPtr<I> create(const CLSID& clsid, const IID& iid) {
  ComPtr<I> out;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(out.put())), S_OK);
  return out;
}

// An outer object that aggregates one of a server's objects; it lives on the test's stack.
class AggregatingOuter final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  IUnknown* inner = nullptr;
  ULONG refs = 1;
};

// An identifier as the interface's documents write it out: the name and the braced text.
struct WrittenIdentifier {
  const char* name;
  const char* text;
};
// The braced text as a GUID; a malformed text fails the test and gives GUID_NULL.
GUID writtenGuid(const char* text);
// Registration wrote the type library, each class and each interface under the identifiers as
// written: "TypeLib\{libid}\<version>", "CLSID\{clsid}" and "Interface\{iid}" named after it.
// A wrong constant in a server's header registers under another identifier and fails here.
void expectWrittenIdentifiers(const char* libid, const std::string& version,
                              const std::vector<WrittenIdentifier>& classes,
                              const std::vector<WrittenIdentifier>& interfaces);
// An object of the class written clsid, created in process, answers the interface written iid.
void expectCreatedAs(const WrittenIdentifier& clsid, const WrittenIdentifier& iid);

// The name and help text a type's information gives a member (MEMBERID_NIL: the type itself).
std::pair<std::string, std::string> documentationOf(ITypeInfo* info, MEMBERID id);

// A value in the classes hive, "<missing>" when there is none.
std::string classesValue(const std::string& key, const std::string& name = "");
// "CLSID\{...}".
std::string classKey(const CLSID& clsid);

// A new temporary folder whose "registry" folder FIELDGATE_REGISTRY_DIR names; empty when it
// cannot be made.
std::filesystem::path makeScratchRegistry(const std::string& prefix);
// Forgets the registry and removes the folder, even where a test took its rights away.
void removeScratchRegistry(const std::filesystem::path& root);

// Runs fgwregsvr with the options on a server library; its exit status.
int regsvr(const std::string& server, const std::string& options);
// Whether the library is loaded in this process.
bool libraryLoaded(const std::string& path);

// A private registry with the server registered and an initialised apartment. At the end every
// object of the test is released (releaseObjects), so the server must unload.
class InprocServerTest : public ::testing::Test {
 protected:
  // prefix names the temporary folder.
  InprocServerTest(std::string server, std::string prefix) : server_(std::move(server)), prefix_(std::move(prefix)) {}

  void SetUp() override;
  void TearDown() override;
  virtual void releaseObjects() {}
  virtual uint32_t apartment() const { return COINIT_APARTMENTTHREADED; }

  int regsvr(const std::string& options) const { return comtest::regsvr(server_, options); }
  bool serverLoaded() const { return libraryLoaded(server_); }
  // The keys registration wrote for one class: its description, the "Programmable" key where
  // asked, this server as its library and the threading model.
  void expectClassKeys(const CLSID& clsid, const std::string& description, const std::string& threading = "Apartment",
                       bool programmable = true) const;
  // String resource id of the server: its table (libNAME.so has NAMEStrings.txt) beside it in the
  // programs folder; "<missing>" when there is none.
  std::string resourceString(uint32_t id) const;
  // The server library exports its four entry points and none of the names given.
  void expectOnlyEntryPoints(const std::vector<std::string>& hidden) const;

  std::filesystem::path root_;

 private:
  const std::string server_;
  const std::string prefix_;
};

}  // namespace platform::comtest
