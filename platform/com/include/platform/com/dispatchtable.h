#pragma once
// Type information as static tables: one table per interface lists its members (name, DISPID,
// invoke kind, parameters with optional defaults, hidden flag, help string) in interface order,
// and a generic IDispatch serves GetIDsOfNames and Invoke from it, calling the interface's own
// virtual methods. So a dual interface is callable both ways with one implementation.
#include <atomic>
#include <cstddef>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/dispatch.h"

namespace platform {

constexpr uint16_t PARAMFLAG_FIN = 0x1;
constexpr uint16_t PARAMFLAG_FOUT = 0x2;
constexpr uint16_t PARAMFLAG_FOPT = 0x10;
constexpr uint16_t PARAMFLAG_FHASDEFAULT = 0x20;

struct DispParam {
  const char* name;
  // VT_VARIANT takes any value unchanged; VT_BYREF|type is an in/out parameter that the caller
  // passes by reference with exactly that type.
  VARTYPE vt;
  uint16_t flags;
  // The text a missing argument takes (converted to vt) when flags has PARAMFLAG_FHASDEFAULT.
  const char* defaultValue;
};

// Calls the method with one VARIANT per C++ parameter, in declaration order (the return value
// last, as VT_BYREF to its storage).
using DispThunk = HRESULT (*)(void* self, VARIANT* slots);

struct DispMember {
  const char* name;
  DISPID id;
  uint16_t kind;  // DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT or _PROPERTYPUTREF
  std::span<const DispParam> params;  // without the return value
  VARTYPE resultVt;                   // VT_EMPTY when the member returns nothing
  bool hidden;
  const char* helpString;
  DispThunk thunk;
};

struct DispInterface {
  const char* name;
  const IID* iid;
  const char* helpString;
  std::span<const DispMember> members;
};

// ASCII letters compare without case. Null when there is no such member.
const DispMember* findMember(const DispInterface& table, const char* name);
const DispMember* findMember(const DispInterface& table, DISPID id, uint16_t kind);

HRESULT dispatchGetIDsOfNames(const DispInterface& table, OLECHAR** names, uint32_t count, DISPID* ids);
// Clears the thread's error information, picks the member by id and kind, converts the
// arguments to the parameter types (puArgErr names the index in rgvarg of one that fails), fills
// in defaults and calls it. A failing member gives DISP_E_EXCEPTION with the thread's error
// information moved into *exception when the caller passed one, else its own HRESULT.
HRESULT dispatchInvoke(const DispInterface& table, void* self, DISPID id, uint16_t flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError);

// The identifier of an interface that a member takes as an argument under its own type (a
// VT_DISPATCH or VT_UNKNOWN parameter declared as IFoo*). The server's member tables specialise it
// before their thunks:
//   template <> struct platform::InterfaceIdOf<IFoo> { static const IID& get() { return IID_IFoo; } };
// The argument is asked for that interface; an object without it arrives as null. An interface
// without the specialisation does not compile.
template <class I>
struct InterfaceIdOf;

// The type information of a dual interface described by the table (typeinfo.h).
HRESULT dispatchTypeInfo(const DispInterface& table, ITypeInfo** out);

namespace detail {

template <class T>
constexpr bool isCodeEnum() {
  if constexpr (std::is_enum_v<T>) {
    return std::is_same_v<std::underlying_type_t<T>, int32_t>;
  } else {
    return false;
  }
}

template <class T>
struct Slot {
  VARIANT& v;
  T get() {
    if constexpr (std::is_same_v<T, BSTR>) return v.bstrVal;
    else if constexpr (std::is_same_v<T, int32_t>) return v.lVal;
    // An enumeration travels as its 32-bit code, unchecked (declare it with int32_t beneath).
    else if constexpr (isCodeEnum<T>()) return static_cast<T>(v.lVal);
    else if constexpr (std::is_same_v<T, int16_t>) return v.iVal;
    else if constexpr (std::is_same_v<T, uint8_t>) return v.bVal;
    else if constexpr (std::is_same_v<T, float>) return v.fltVal;
    else if constexpr (std::is_same_v<T, double>) return v.dblVal;
    else if constexpr (std::is_same_v<T, CY>) return v.cyVal;
    else if constexpr (std::is_same_v<T, IDispatch*>) return v.pdispVal;
    else if constexpr (std::is_same_v<T, IUnknown*>) return v.punkVal;
    else if constexpr (std::is_same_v<T, VARIANT>) return v;
    else static_assert(sizeof(T) == 0, "parameter type not supported by the dispatch tables");
  }
  void done() {}
};

template <class T>
constexpr bool isInterfaceArgument() {
  if constexpr (std::is_class_v<T>) {
    return std::is_base_of_v<IUnknown, T> && !std::is_same_v<T, IUnknown> && !std::is_same_v<T, IDispatch>;
  } else {
    return false;
  }
}

template <class T>
struct Slot<T*> {
  VARIANT& v;
  using Pointee = std::remove_cv_t<T>;
  // Storage for an interface result; an interface argument (abstract) needs none.
  std::conditional_t<std::is_abstract_v<Pointee>, char, Pointee> temporary{};
  Pointee* argument = nullptr;
  T* get() {
    if constexpr (isInterfaceArgument<Pointee>()) {
      if (v.punkVal != nullptr)
        v.punkVal->QueryInterface(InterfaceIdOf<Pointee>::get(), reinterpret_cast<void**>(&argument));
      return argument;
    } else if constexpr (std::is_same_v<Pointee, VARIANT>) {
      return v.vt == (VT_BYREF | VT_VARIANT) ? v.pvarVal : &v;
    } else if constexpr (std::is_pointer_v<Pointee> && std::is_base_of_v<IUnknown, std::remove_pointer_t<Pointee>> &&
                         !std::is_same_v<Pointee, IUnknown*> && !std::is_same_v<Pointee, IDispatch*>) {
      static_assert(std::is_base_of_v<IDispatch, std::remove_pointer_t<Pointee>>,
                    "interface results travel as IDispatch");
      temporary = nullptr;
      return &temporary;
    } else {
      return static_cast<T*>(v.byref);
    }
  }
  void done() {
    if constexpr (isInterfaceArgument<Pointee>()) {
      if (argument != nullptr) argument->Release();
    }
    if constexpr (std::is_pointer_v<Pointee> && std::is_base_of_v<IUnknown, std::remove_pointer_t<Pointee>> &&
                  !std::is_same_v<Pointee, IUnknown*> && !std::is_same_v<Pointee, IDispatch*>) {
      *static_cast<IDispatch**>(v.byref) = temporary;
    }
  }
};

template <class I, class... A, size_t... K>
HRESULT callWithSlots(I* object, HRESULT (I::*method)(A...), VARIANT* slots, std::index_sequence<K...>) {
  std::tuple<Slot<A>...> holders{Slot<A>{slots[K]}...};
  const HRESULT hr = (object->*method)(std::get<K>(holders).get()...);
  (std::get<K>(holders).done(), ...);
  return hr;
}

template <auto Method>
struct Thunk;

template <class I, class... A, HRESULT (I::*Method)(A...)>
struct Thunk<Method> {
  static HRESULT call(void* self, VARIANT* slots) {
    return callWithSlots(static_cast<I*>(self), Method, slots, std::index_sequence_for<A...>{});
  }
};

}  // namespace detail

// The thunk of a dual interface's method, for a DispMember entry: dispThunk<&IFoo::Bar>.
// self must be the object's I* (DispatchImpl passes it).
template <auto Method>
constexpr DispThunk dispThunk = &detail::Thunk<Method>::call;

// IDispatch over a table for an object whose interface I derives from IDispatch.
template <class I>
class DispatchImpl : public I {
 public:
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t index, LCID, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return dispatchTypeInfo(table_, info);
  }
  HRESULT GetIDsOfNames(REFIID, OLECHAR** names, uint32_t count, LCID, DISPID* ids) override {
    return dispatchGetIDsOfNames(table_, names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, uint32_t* argumentError) override {
    return dispatchInvoke(table_, static_cast<I*>(this), id, flags, params, result, exception, argumentError);
  }
  const DispInterface& dispInterface() const { return table_; }

 protected:
  explicit DispatchImpl(const DispInterface& table) : table_(table) {}

 private:
  const DispInterface& table_;
};

// A table-described object that stands on its own: it answers IUnknown, IDispatch and Iid,
// begins with the one reference its maker holds, and its last Release deletes it.
template <class I, const IID& Iid>
class StandaloneDispatch : public DispatchImpl<I> {
 public:
  StandaloneDispatch(const StandaloneDispatch&) = delete;
  StandaloneDispatch& operator=(const StandaloneDispatch&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == Iid) {
      *object = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  explicit StandaloneDispatch(const DispInterface& table) : DispatchImpl<I>(table) {}
  virtual ~StandaloneDispatch() = default;

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace platform
