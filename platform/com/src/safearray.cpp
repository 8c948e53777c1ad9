/*
 * Implements one-dimensional safe arrays whose element type is stored just in front of the
 * descriptor that callers see. SafeArrayCreate lays out that block and a zeroed data area; the
 * other functions step back from the descriptor to find the type and use it to choose how an
 * element is copied or released. The array owns its elements: putting and getting both make
 * copies, and destroying releases them. A lock count in the descriptor holds off destruction while
 * someone uses the raw data.
 */
#include "platform/com/safearray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/com/dispatch.h"

namespace {

// The element type travels in front of the descriptor, inside the same allocation.
struct ArrayBlock {
  VARTYPE vt;
  SAFEARRAY array;
};

// Works only for descriptors made by SafeArrayCreate; with any other pointer the bytes in front
// would not be an ArrayBlock.
ArrayBlock* blockOf(SAFEARRAY* array) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(array) - offsetof(ArrayBlock, array));
}

// Returns 0 for a type that arrays can't hold, which SafeArrayCreate takes as a refusal.
uint32_t elementSize(VARTYPE vt) {
  switch (vt) {
    case VT_UI1: return 1;
    case VT_I2: case VT_BOOL: return 2;
    case VT_I4: case VT_ERROR: case VT_R4: return 4;
    case VT_R8: return sizeof(double);
    case VT_CY: return sizeof(CY);
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH: case VT_UNKNOWN: return sizeof(IUnknown*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

// The offset counts elements from zero and isn't checked here; it must be below cElements.
// Widening before the multiplication keeps large arrays from wrapping at 32 bits.
void* elementAt(SAFEARRAY* array, uint32_t offset) {
  return static_cast<char*>(array->pvData) + static_cast<size_t>(offset) * array->cbElements;
}

// Offset of the element at indexes[0]; false outside the bounds.
bool offsetOf(SAFEARRAY* array, const int32_t* indexes, uint32_t& offset) {
  if (indexes == nullptr) return false;
  // The subtraction is done in 64 bits, since index 2147483647 with a negative lower bound would
  // overflow 32. With lower bound 5 and 3 elements, index 7 gives offset 2 and index 8 gives 3,
  // which is refused.
  const int64_t relative = static_cast<int64_t>(indexes[0]) - array->rgsabound[0].lLbound;
  if (relative < 0 || relative >= static_cast<int64_t>(array->rgsabound[0].cElements)) return false;
  offset = static_cast<uint32_t>(relative);
  return true;
}

// Releases what the element owns and leaves it empty, so clearing it twice does no harm. Plain
// numbers own nothing and keep their value.
void clearElement(VARTYPE vt, void* element) {
  switch (vt) {
    case VT_BSTR: {
      BSTR* text = static_cast<BSTR*>(element);
      SysFreeString(*text);
      *text = nullptr;
      break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown** object = static_cast<IUnknown**>(element);
      if (*object != nullptr) (*object)->Release();
      *object = nullptr;
      break;
    }
    case VT_VARIANT: VariantClear(static_cast<VARIANT*>(element)); break;
    default: break;
  }
}

// Copies one element from source storage into (empty) target storage.
HRESULT copyElement(VARTYPE vt, const void* source, void* target, uint32_t size) {
  switch (vt) {
    case VT_BSTR: {
      BSTR text = *static_cast<const BSTR*>(source);
      BSTR copy = nullptr;
      if (text != nullptr) {
        // The stored length is used, so a string with zero characters inside is copied whole.
        copy = SysAllocStringLen(text, SysStringLen(text));
        if (copy == nullptr) return E_OUTOFMEMORY;
      }
      *static_cast<BSTR*>(target) = copy;
      return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown* object = *static_cast<IUnknown* const*>(source);
      if (object != nullptr) object->AddRef();
      *static_cast<IUnknown**>(target) = object;
      return S_OK;
    }
    case VT_VARIANT:
      // VariantCopy clears its target first; without this it would try to release whatever bytes
      // happen to be there.
      VariantInit(static_cast<VARIANT*>(target));
      return VariantCopy(static_cast<VARIANT*>(target), static_cast<const VARIANT*>(source));
    default:
      std::memcpy(target, source, size);
      return S_OK;
  }
}

}  // namespace

// Returns null for anything but one dimension, for missing bounds, for an unsupported type and
// when memory runs out. An array of zero elements is valid and has a null pvData.
SAFEARRAY* SafeArrayCreate(VARTYPE type, uint32_t dims, const SAFEARRAYBOUND* bounds) {
  if (dims != 1 || bounds == nullptr) return nullptr;
  const uint32_t size = elementSize(type);
  if (size == 0) return nullptr;
  auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
  if (block == nullptr) return nullptr;
  block->vt = type;
  SAFEARRAY* array = &block->array;
  array->cDims = 1;
  array->cbElements = size;
  array->rgsabound[0] = bounds[0];
  if (bounds[0].cElements > 0) {
    // Zeroed memory makes strings and interfaces start as null, so SafeArrayDestroy also works on
    // an array that was filled only in part.
    array->pvData = std::calloc(bounds[0].cElements, size);
    if (array->pvData == nullptr) {
      std::free(block);
      return nullptr;
    }
    if (type == VT_VARIANT) {
      for (uint32_t i = 0; i < bounds[0].cElements; ++i) VariantInit(static_cast<VARIANT*>(elementAt(array, i)));
    }
  }
  return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, int32_t lowerBound, uint32_t count) {
  const SAFEARRAYBOUND bound = {count, lowerBound};
  return SafeArrayCreate(type, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  // A locked array is left entirely as it was; the caller has to unlock it and destroy it again.
  if (array->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  ArrayBlock* block = blockOf(array);
  for (uint32_t i = 0; i < array->rgsabound[0].cElements; ++i) clearElement(block->vt, elementAt(array, i));
  std::free(array->pvData);
  std::free(block);
  return S_OK;
}

// Makes a deep copy with the same bounds: strings are duplicated and interfaces gain a reference.
// The copy starts unlocked whatever the source's lock count. A null source gives a null copy and
// S_OK.
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (source == nullptr) return S_OK;
  const VARTYPE vt = blockOf(source)->vt;
  SAFEARRAY* copy = SafeArrayCreate(vt, 1, source->rgsabound);
  if (copy == nullptr) return E_OUTOFMEMORY;
  for (uint32_t i = 0; i < source->rgsabound[0].cElements; ++i) {
    const HRESULT hr = copyElement(vt, elementAt(source, i), elementAt(copy, i), source->cbElements);
    if (FAILED(hr)) {
      // The elements not reached yet are still empty, so the partial copy can be destroyed like a
      // complete one.
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *out = copy;
  return S_OK;
}

uint32_t SafeArrayGetDim(SAFEARRAY* array) { return array == nullptr ? 0 : array->cDims; }

uint32_t SafeArrayGetElemsize(SAFEARRAY* array) { return array == nullptr ? 0 : array->cbElements; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
  if (array == nullptr || type == nullptr) return E_INVALIDARG;
  *type = blockOf(array)->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dim, int32_t* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

// The upper bound is inclusive: lower bound 1 with 5 elements gives 5. An empty array yields one
// less than its lower bound, so 0 gives -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dim, int32_t* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = static_cast<int32_t>(static_cast<int64_t>(array->rgsabound[0].lLbound) + array->rgsabound[0].cElements - 1);
  return S_OK;
}

// The caller receives a copy of its own and must release it. What element pointed at before is
// overwritten without being released.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const int32_t* indexes, void* element) {
  if (array == nullptr || element == nullptr) return E_INVALIDARG;
  uint32_t offset = 0;
  if (!offsetOf(array, indexes, offset)) return DISP_E_BADINDEX;
  return copyElement(blockOf(array)->vt, elementAt(array, offset), element, array->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* indexes, void* element) {
  if (array == nullptr) return E_INVALIDARG;
  uint32_t offset = 0;
  if (!offsetOf(array, indexes, offset)) return DISP_E_BADINDEX;
  const VARTYPE vt = blockOf(array)->vt;
  // Strings and interfaces are passed as themselves, everything else by address.
  const void* source = element;
  // For these types the element parameter is itself the string or interface pointer, so its own
  // address is the source; null is then a valid value and stores an empty element.
  if (vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_UNKNOWN) source = &element;
  else if (element == nullptr) return E_INVALIDARG;
  alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)];
  // The copy is made before the old element is cleared. A failure thus keeps the old value, and an
  // element can be assigned to itself without its string being freed first.
  const HRESULT hr = copyElement(vt, source, fresh, array->cbElements);
  if (FAILED(hr)) return hr;
  void* slot = elementAt(array, offset);
  clearElement(vt, slot);
  std::memcpy(slot, fresh, array->cbElements);
  return S_OK;
}

// Locks nest: each one needs its own unlock before SafeArrayDestroy accepts the array.
HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// The pointer stays valid while the lock is held, since destruction is refused until
// SafeArrayUnaccessData gives the lock back. It is null for an array without elements.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }
