/*
 * Runs the server end of an out-of-process COM connection, over a socket whose descriptor comes
 * from the environment. runLocalServer makes one root object, tells the client its number, then
 * answers requests one at a time until receiving or sending fails or a message kind is unknown.
 * ObjectTable maps the numbers on the wire to object references: invoke replies can add entries
 * and release messages remove them.
 */
#include "platform/com/localserver.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/dispatch.h"
#include "wire.h"

namespace platform {

namespace {

// Returns -1 unless the variable holds a whole number from 0 to 1000000: "12" gives 12, "12x"
// gives -1. The upper bound also rejects strtol's overflow result and keeps the cast to int exact.
int clientSocket() {
  const char* text = std::getenv("FIELDGATE_COM_SOCKET");
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  if (*end != '\0' || fd < 0 || fd > 1000000) return -1;
  return static_cast<int>(fd);
}

// The objects the client holds, by the numbers it knows them by.
class ObjectTable {
 public:
  ~ObjectTable() {
    for (auto& entry : objects_) entry.second->Release();
  }
  // QueryInterface gives the table its own reference, so the caller still releases the one it came
  // with. Objects without IDispatch are refused. Adding an object twice gives two numbers, each
  // with its own release.
  bool add(IUnknown* object, uint32_t& id) {
    IDispatch* dispatch = nullptr;
    if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) return false;
    id = next_++;
    objects_[id] = dispatch;
    return true;
  }
  IDispatch* find(uint32_t id) const {
    auto found = objects_.find(id);
    return found == objects_.end() ? nullptr : found->second;
  }
  void release(uint32_t id) {
    auto found = objects_.find(id);
    if (found == objects_.end()) return;
    IDispatch* object = found->second;
    // The entry goes first, so that no lookup can reach the object while Release may be destroying
    // it.
    objects_.erase(found);
    object->Release();
  }

 private:
  std::map<uint32_t, IDispatch*> objects_;
  // Starts at 1, so the 0 sent when creating the root fails cannot be mistaken for its number.
  uint32_t next_ = 1;
};

void answerNames(ObjectTable& table, wire::Reader& in, wire::Writer& out) {
  uint32_t id = 0;
  uint32_t locale = 0;
  uint32_t count = 0;
  // The count comes from the client, so it is bounded before it sizes the vectors.
  if (!in.u32(id) || !in.u32(locale) || !in.u32(count) || count > 1024) {
    out.i32(E_INVALIDARG);
    out.u32(0);
    return;
  }
  std::vector<BSTR> names(count, nullptr);
  bool ok = true;
  // Stops at the first name that cannot be read; the rest stay null, which SysFreeString accepts.
  for (uint32_t i = 0; i < count && ok; ++i) ok = in.bstr(names[i]);
  // Filled in advance because the reply lists every entry even when no lookup takes place.
  std::vector<DISPID> ids(count, DISPID_UNKNOWN);
  IDispatch* object = table.find(id);
  HRESULT hr = E_INVALIDARG;
  if (ok && object != nullptr) {
    hr = object->GetIDsOfNames(IID_NULL, names.data(), count, locale, ids.data());
  } else if (ok) {
    hr = RPC_E_DISCONNECTED;
  }
  for (BSTR name : names) SysFreeString(name);
  out.i32(hr);
  out.u32(count);
  for (DISPID dispid : ids) out.i32(dispid);
}

void answerInvoke(ObjectTable& table, wire::Reader& in, wire::Writer& out) {
  // Objects in results enter the table and travel as numbers; the decoder below refuses object
  // arguments from the client.
  const wire::ObjectEncoder encode = [&table](IUnknown* object, uint32_t& id) { return table.add(object, id); };
  const wire::ObjectDecoder decode = [](uint32_t, IDispatch*&) { return false; };
  uint32_t id = 0;
  int32_t member = 0;
  uint32_t locale = 0;
  uint16_t flags = 0;
  uint32_t count = 0;
  bool ok = in.u32(id) && in.i32(member) && in.u32(locale) && in.u16(flags) && in.u32(count) && count <= 4096;
  // Each argument's value, and for a by-reference one the reference into it that the call gets.
  std::vector<VARIANT> storage(ok ? count : 0);
  std::vector<VARIANT> arguments(ok ? count : 0);
  std::vector<bool> byref(ok ? count : 0, false);
  for (VARIANT& v : storage) VariantInit(&v);
  for (VARIANT& v : arguments) VariantInit(&v);
  HRESULT hr = ok ? S_OK : E_INVALIDARG;
  for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
    VARTYPE declared = 0;
    hr = wire::decodeVariant(in, storage[i], declared, decode);
    if (FAILED(hr)) break;
    // With VT_BYREF | VT_I4 the argument points at the number inside storage[i], where the reply
    // later finds the callee's change; with VT_BYREF | VT_VARIANT it points at the whole VARIANT.
    // storage must not grow after this, or the pointers would dangle.
    if (declared & VT_BYREF) {
      byref[i] = true;
      arguments[i].vt = declared;
      if ((declared & ~VT_BYREF) == VT_VARIANT) {
        arguments[i].pvarVal = &storage[i];
      } else {
        arguments[i].byref = &storage[i].lVal;
      }
    } else {
      // A bitwise copy that shares strings and the like with storage[i]; only storage is cleared
      // at the end, or they would be freed twice.
      arguments[i] = storage[i];
    }
  }
  uint32_t namedCount = 0;
  std::vector<DISPID> named;
  uint8_t wantResult = 0;
  uint8_t wantException = 0;
  if (SUCCEEDED(hr)) {
    ok = in.u32(namedCount) && namedCount <= count;
    for (uint32_t i = 0; ok && i < namedCount; ++i) {
      int32_t dispid = 0;
      ok = in.i32(dispid);
      named.push_back(dispid);
    }
    ok = ok && in.u8(wantResult) && in.u8(wantException);
    if (!ok) hr = E_INVALIDARG;
  }
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  uint32_t argumentError = 0;
  IDispatch* object = table.find(id);
  if (SUCCEEDED(hr) && object == nullptr) hr = RPC_E_DISCONNECTED;
  if (SUCCEEDED(hr)) {
    DISPPARAMS params = {arguments.data(), named.empty() ? nullptr : named.data(), count, namedCount};
    hr = object->Invoke(member, IID_NULL, locale, flags, &params, wantResult ? &result : nullptr,
                        wantException ? &exception : nullptr, &argumentError);
    // The fill-in function can only run in this process, so it completes the strings before they
    // are sent. If the client wanted no exception, the struct is still zeroed and the pointer
    // null.
    if (hr == DISP_E_EXCEPTION && exception.pfnDeferredFillIn != nullptr) exception.pfnDeferredFillIn(&exception);
  }
  // Built apart from out, because the HRESULT goes first and an encoding failure can still replace
  // it.
  wire::Writer body;
  HRESULT encoded = S_OK;
  body.u8(wantResult);
  if (wantResult) encoded = wire::encodeVariant(body, result, encode);
  uint32_t outputs = 0;
  for (uint32_t i = 0; i < count; ++i) outputs += byref[i] ? 1 : 0;
  body.u32(outputs);
  for (uint32_t i = 0; i < count && SUCCEEDED(encoded); ++i) {
    if (!byref[i]) continue;
    // The index tells the client which argument the value belongs to, since by-value ones are left
    // out.
    body.u32(i);
    encoded = wire::encodeVariant(body, storage[i], encode);
  }
  const bool exceptionFilled = hr == DISP_E_EXCEPTION && wantException;
  body.u8(exceptionFilled ? 1 : 0);
  if (exceptionFilled) {
    body.u16(exception.wCode);
    body.bstr(exception.bstrSource);
    body.bstr(exception.bstrDescription);
    body.bstr(exception.bstrHelpFile);
    body.u32(exception.dwHelpContext);
    body.i32(exception.scode);
  }
  body.u32(argumentError);
  if (SUCCEEDED(encoded)) {
    out.i32(hr);
    out.append(body);
  } else {
    // A result that cannot travel fails the call as a whole.
    out.i32(encoded);
    // Same field order as body, with no result, outputs or exception, so the client can read both
    // replies alike.
    out.u8(0);
    out.u32(0);
    out.u8(0);
    out.u32(0);
  }
  clearExcepInfo(&exception);
  VariantClear(&result);
  for (VARIANT& v : storage) VariantClear(&v);
}

}  // namespace

bool startedAsLocalServer() { return clientSocket() >= 0; }

// Returns 2 without a socket or factory, 1 when the greeting cannot be sent and 0 otherwise, even
// when the object could not be created: the client learns that from the HRESULT in the greeting.
int runLocalServer(IClassFactory* factory) {
  const int fd = clientSocket();
  if (fd < 0 || factory == nullptr) return 2;
  CoInitialize(nullptr);
  int exitCode = 0;
  {
    // This scope ends before CoUninitialize, so the table releases its objects while COM is still
    // initialised.
    ObjectTable table;
    IUnknown* root = nullptr;
    HRESULT hr = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&root));
    wire::Writer hello;
    uint32_t rootId = 0;
    if (SUCCEEDED(hr) && !table.add(root, rootId)) hr = E_NOINTERFACE;
    // The table keeps its own reference, so the root now lives until the client releases its
    // number or the table goes away.
    if (root != nullptr) root->Release();
    hello.i32(hr);
    hello.u32(rootId);
    if (!wire::sendFrame(fd, hello.bytes())) exitCode = 1;
    std::string request;
    while (exitCode == 0 && SUCCEEDED(hr) && wire::receiveFrame(fd, request, nullptr)) {
      wire::Reader in(request);
      uint8_t kind = 0;
      if (!in.u8(kind)) break;
      // A release gets no reply, so the client must not wait for one.
      if (kind == wire::kRelease) {
        uint32_t id = 0;
        if (in.u32(id)) table.release(id);
        continue;
      }
      wire::Writer reply;
      if (kind == wire::kGetIDsOfNames) {
        answerNames(table, in, reply);
      } else if (kind == wire::kInvoke) {
        answerInvoke(table, in, reply);
      } else {
        break;
      }
      if (!wire::sendFrame(fd, reply.bytes())) break;
    }
  }
  close(fd);
  CoUninitialize();
  return exitCode;
}

}  // namespace platform
