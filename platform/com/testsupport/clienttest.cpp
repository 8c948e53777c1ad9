/*
 * Gives COM client tests their shared steps: late-bound calls through IDispatch, errors and
 * strings as plain C++ values, registry checks, and a fixture around one in-process server. Late's
 * calls settle the identifier in idFor and pass through invokeInto to invoke, which clears the
 * arguments; the outcome lands in a LateResult. The fixture points an environment variable at a
 * scratch registry before it runs the registration tool, because the tool inherits that variable,
 * and only then starts COM. TearDown lets go of objects first, checks that the server has
 * unloaded, and removes the registry last.
 */
#include "platform/com/clienttest.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <utility>

#include "platform/com/typeinfo.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace platform::comtest {

// Copies the text and frees the BSTR, so the argument must not be used again.
std::string take(BSTR text) {
  std::string out = platform::fromBstr(text);
  SysFreeString(text);
  return out;
}

// Reading the error also takes it off the thread, so a second call finds nothing and returns a
// record whose present is not set here.
ErrorRecord takeError() {
  ErrorRecord record;
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK) return record;
  record.present = true;
  info->GetGUID(&record.guid);
  BSTR text = nullptr;
  info->GetSource(&text);
  record.source = take(text);
  // take has freed the last string. Without the reset, a getter that fails and writes nothing
  // would leave a dangling pointer to be freed again.
  text = nullptr;
  info->GetDescription(&text);
  record.description = take(text);
  info->Release();
  return record;
}

VARIANT i4(int32_t value) { return platform::variantI4(value); }

VARIANT str(const std::string& value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = platform::toBstr(value);
  return v;
}

VARIANT boolean(bool value) { return platform::variantBool(value); }

// Takes over the arguments: they are cleared whatever the call returns, so the caller must not
// clear them or use their strings afterwards.
HRESULT invoke(IDispatch* object, DISPID id, uint16_t flags, std::vector<VARIANT> args, VARIANT* result,
               EXCEPINFO* exception) {
  // IDispatch expects the last argument first, so (a, b) is sent as [b, a]. The copies share their
  // strings with args, which is why only reversed is cleared.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()),
                       0};
  // In a property put the new value must be named DISPID_PROPERTYPUT. Named arguments come first
  // in the array, and the value, given last by the caller, is already there after the reversal:
  // (index, value) becomes [value, index].
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  uint32_t argumentError = 0;
  const HRESULT hr =
      object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, exception, &argumentError);
  for (VARIANT& v : reversed) VariantClear(&v);
  return hr;
}

DISPID dispIdOf(IDispatch* object, const std::string& name) {
  const std::u16string wide = platform::utf8ToUtf16(name);
  OLECHAR* names[] = {const_cast<OLECHAR*>(wide.c_str())};
  // Stays unknown if the lookup fails, so a later call cannot reach some other member by accident.
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << name;
  return id;
}

void invokeInto(LateResult& out, IDispatch* object, DISPID id, uint16_t flags, std::vector<VARIANT> args) {
  EXCEPINFO exception{};
  out.hr = invoke(object, id, flags, std::move(args), &out.value, &exception);
  // The texts are copied before clearExcepInfo frees them. After a call without an exception the
  // zeroed structure holds null strings, which give empty texts.
  out.source = platform::fromBstr(exception.bstrSource);
  out.description = platform::fromBstr(exception.bstrDescription);
  out.scode = exception.scode;
  platform::clearExcepInfo(&exception);
}

void Late::get(LateResult& out, const std::string& name, DISPID id, std::vector<VARIANT> args) const {
  invokeInto(out, object_, idFor(name, id), DISPATCH_PROPERTYGET, std::move(args));
}

void Late::call(LateResult& out, const std::string& name, DISPID id, std::vector<VARIANT> args) const {
  invokeInto(out, object_, idFor(name, id), DISPATCH_METHOD, std::move(args));
}

HRESULT Late::put(const std::string& name, DISPID id, VARIANT value) const {
  LateResult out;
  // The value passes into invoke and is cleared there, so the caller of put gives it up.
  invokeInto(out, object_, idFor(name, id), DISPATCH_PROPERTYPUT, {value});
  return out.hr;
}

std::string Late::getText(const std::string& name, DISPID id) const {
  LateResult out;
  get(out, name, id);
  EXPECT_EQ(out.hr, S_OK) << name << ": " << out.description;
  EXPECT_EQ(out.value->vt, VT_BSTR) << name;
  // The type is tested again because EXPECT lets the function go on, and bstrVal of another type
  // would not be a string pointer.
  return out.value->vt == VT_BSTR ? platform::fromBstr(out.value->bstrVal) : std::string();
}

int32_t Late::getInt(const std::string& name, DISPID id) const {
  LateResult out;
  get(out, name, id);
  EXPECT_EQ(out.hr, S_OK) << name;
  EXPECT_EQ(out.value->vt, VT_I4) << name;
  return out.value->lVal;
}

// Gives an empty pointer when the result is no object or a null one. The extra reference belongs
// to the returned pointer, apart from the one that out holds.
ComPtr<IDispatch> Late::object(LateResult& out) const {
  if (out.value->vt != VT_DISPATCH || out.value->pdispVal == nullptr) return ComPtr<IDispatch>();
  out.value->pdispVal->AddRef();
  return ComPtr<IDispatch>(out.value->pdispVal);
}

// Without byName_ the number is used as given. With it the object is asked for the name, and the
// answer must equal the expected number, so each test can check both ways of calling.
DISPID Late::idFor(const std::string& name, DISPID id) const {
  if (!byName_) return id;
  const DISPID named = dispIdOf(object_, name);
  EXPECT_EQ(named, id) << name;
  return named;
}

// The outer object answers for IUnknown itself, so that the aggregate has one identity. Other
// interfaces come from the inner object, and before there is one the query fails.
HRESULT AggregatingOuter::QueryInterface(REFIID iid, void** object) {
  if (iid == IID_IUnknown) {
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  if (inner != nullptr) return inner->QueryInterface(iid, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

// The "<missing>" text keeps an absent key or value apart from one that exists but is empty.
std::string classesValue(const std::string& key, const std::string& name) {
  std::string value;
  if (Registry::queryString(Registry::Hive::ClassesRoot, key, name, value) != Registry::Success) return "<missing>";
  return value;
}

std::string classKey(const CLSID& clsid) { return "CLSID\\" + platform::guidToString(clsid); }

std::pair<std::string, std::string> documentationOf(ITypeInfo* info, MEMBERID id) {
  BSTR name = nullptr;
  BSTR help = nullptr;
  EXPECT_EQ(info->GetDocumentation(id, &name, &help, nullptr, nullptr), S_OK);
  return {take(name), take(help)};
}

GUID writtenGuid(const char* text) {
  GUID guid = GUID_NULL;
  EXPECT_TRUE(platform::guidFromString(text, guid)) << text;
  return guid;
}

// For the library and the classes it is enough that the key exists. An interface must also carry
// the expected name and point back to this library.
void expectWrittenIdentifiers(const char* libid, const std::string& version,
                              const std::vector<WrittenIdentifier>& classes,
                              const std::vector<WrittenIdentifier>& interfaces) {
  EXPECT_NE(classesValue(std::string("TypeLib\\") + libid + "\\" + version), "<missing>") << "type library " << libid;
  for (const WrittenIdentifier& entry : classes)
    EXPECT_NE(classesValue(std::string("CLSID\\") + entry.text), "<missing>") << entry.name << " " << entry.text;
  for (const WrittenIdentifier& entry : interfaces) {
    const std::string key = std::string("Interface\\") + entry.text;
    EXPECT_EQ(classesValue(key), entry.name) << entry.text;
    EXPECT_EQ(classesValue(key + "\\TypeLib"), libid) << entry.name;
  }
}

void expectCreatedAs(const WrittenIdentifier& clsid, const WrittenIdentifier& iid) {
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(writtenGuid(clsid.text), nullptr, CLSCTX_INPROC_SERVER, writtenGuid(iid.text),
                             reinterpret_cast<void**>(&object)),
            S_OK)
      << clsid.name << " as " << iid.name;
  // The failure above does not end the function, so object may still be null here.
  if (object != nullptr) object->Release();
}

// Returns an empty path, and leaves the environment alone, if the folder cannot be made.
std::filesystem::path makeScratchRegistry(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
  // mkdtemp replaces the X characters in place, so the string must be writable and holds the real
  // folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const std::filesystem::path root = pattern;
  setenv("FIELDGATE_REGISTRY_DIR", (root / "registry").c_str(), 1);
  return root;
}

void removeScratchRegistry(const std::filesystem::path& root) {
  unsetenv("FIELDGATE_REGISTRY_DIR");
  // GoogleTest runs TearDown even after a fatal failure in SetUp, so this may be called without a
  // folder.
  if (root.empty()) return;
  std::error_code ignored;
  // A folder whose owner rights were taken away could not be emptied, so they are given back
  // first. The error code argument keeps both calls from throwing during clean-up.
  std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(root, ignored);
}

int regsvr(const std::string& server, const std::string& options) {
  const std::string command = std::string(FG_COM_REGSVR) + " -s " + options + " " + server + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code, which has to be unpacked. A tool ended
  // by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool libraryLoaded(const std::string& path) {
  // RTLD_NOLOAD only asks and never loads, but a hit adds a reference. Without the dlclose the
  // question itself would keep the library in memory.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  dlclose(library);
  return true;
}

void InprocServerTest::SetUp() {
  root_ = makeScratchRegistry(prefix_);
  ASSERT_FALSE(root_.empty()) << "no temporary folder";
  ASSERT_EQ(regsvr(""), 0) << "fgwregsvr " << server_;
  ASSERT_EQ(CoInitializeEx(nullptr, apartment()), S_OK);
}

void InprocServerTest::expectClassKeys(const CLSID& clsid, const std::string& description, const std::string& threading,
                                       bool programmable) const {
  const std::string key = classKey(clsid);
  EXPECT_EQ(classesValue(key), description);
  // Compares two booleans, so an unexpected key fails just as a missing one does.
  EXPECT_EQ(Registry::keyExists(Registry::Hive::ClassesRoot, key + "\\Programmable") == Registry::Success, programmable)
      << "Programmable";
  // Compared as paths, so a doubled separator makes no difference.
  EXPECT_EQ(std::filesystem::path(classesValue(key + "\\InprocServer32")), std::filesystem::path(server_));
  EXPECT_EQ(classesValue(key + "\\InprocServer32", "ThreadingModel"), threading);
}

std::string InprocServerTest::resourceString(uint32_t id) const {
  const std::filesystem::path library(server_);
  // The strings file lies beside the library and is named after it without the prefix:
  // libSample.so leads to SampleStrings.txt.
  std::string name = library.stem().string();
  if (name.rfind("lib", 0) == 0) name.erase(0, 3);
  platform::StringTable table;
  if (!table.load((library.parent_path() / (name + "Strings.txt")).string())) return "<missing>";
  const std::string* text = table.find(id);
  return text != nullptr ? *text : "<missing>";
}

void InprocServerTest::expectOnlyEntryPoints(const std::vector<std::string>& hidden) const {
  // Looks only at a copy already in memory, so a test must have created an object of the server
  // before calling this.
  void* library = dlopen(server_.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << "the server is loaded";
  for (const char* name : {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  // A name that should be hidden must not be found through the library's handle, while the four
  // entry points must be.
  for (const std::string& name : hidden) EXPECT_EQ(dlsym(library, name.c_str()), nullptr) << name;
  dlclose(library);
}

void InprocServerTest::TearDown() {
  releaseObjects();
  // An error object left on the thread is a reference too, and could keep the server in use.
  SetErrorInfo(0, nullptr);
  // Every reference of the test is released: the server can unload, and does.
  CoFreeUnusedLibraries();
  EXPECT_FALSE(serverLoaded()) << "objects of the server still alive";
  // Comes after the unload check, so that the check sees the effect of the released references and
  // not of COM shutting down.
  CoUninitialize();
  removeScratchRegistry(root_);
}

}  // namespace platform::comtest
