#pragma once
// One-dimensional arrays of automation values. An array of BSTR, VARIANT or interfaces owns its
// elements; Get/Put copy them in and out.
#include <cstdint>

#include "platform/com/variant.h"

struct SAFEARRAYBOUND {
  uint32_t cElements;
  int32_t lLbound;
};

struct SAFEARRAY {
  uint16_t cDims;
  uint16_t fFeatures;
  uint32_t cbElements;
  uint32_t cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};

// Element types: VT_UI1, VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_BOOL, VT_ERROR, VT_BSTR, VT_VARIANT,
// VT_DISPATCH, VT_UNKNOWN. Only one dimension; null for anything else or when memory runs out.
SAFEARRAY* SafeArrayCreate(VARTYPE type, uint32_t dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, int32_t lowerBound, uint32_t count);
// DISP_E_ARRAYISLOCKED while locked or accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** out);
uint32_t SafeArrayGetDim(SAFEARRAY* array);
uint32_t SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);
// dim counts from 1; DISP_E_BADINDEX for another dimension.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dim, int32_t* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dim, int32_t* bound);
// indexes holds one index per dimension; DISP_E_BADINDEX outside the bounds. Get hands out a copy
// (a new BSTR, a copied VARIANT, an added reference); Put stores a copy of what element points at
// (for BSTR and interfaces element is the BSTR or the interface pointer itself).
HRESULT SafeArrayGetElement(SAFEARRAY* array, const int32_t* indexes, void* element);
HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* indexes, void* element);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
