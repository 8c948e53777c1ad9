/*
 * Turns VARIANT values into bytes and back, and moves whole frames over a socket. encodeValue and
 * decodeValue mirror each other: each value starts with its 16-bit type, and references and arrays
 * recurse with a growing depth, so a change to the layout has to be made in both. Objects travel
 * as numbers obtained through the caller's callbacks, with 0 for null. Below that, sendFrame and
 * receiveFrame put a 32-bit length before the payload and loop until all bytes have passed or the
 * stream fails.
 */
#include "wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/com/safearray.h"

namespace platform::wire {

namespace {

// Upper limit for a received payload; a frame of exactly 67108864 bytes is still accepted.
constexpr uint32_t kMaxFrame = 64u * 1024u * 1024u;
// Depths 0 to 8 pass, which makes nine nested levels. Every reference and every array adds one, so
// this bounds the recursion of both directions.
constexpr uint32_t kMaxDepth = 8;

// Declared ahead because encodeElement and encodeValue call each other.
HRESULT encodeValue(Writer& out, const VARIANT& value, const ObjectEncoder& objects, uint32_t depth);

// Wraps a raw array element in a borrowed VARIANT so that encodeValue can write it. The view is
// never cleared, since strings and objects still belong to the array.
HRESULT encodeElement(Writer& out, VARTYPE base, const void* element, const ObjectEncoder& objects,
                      uint32_t depth) {
  VARIANT view;
  VariantInit(&view);
  if (base == VT_VARIANT) return encodeValue(out, *static_cast<const VARIANT*>(element), objects, depth);
  view.vt = base;
  switch (base) {
    case VT_UI1: view.bVal = *static_cast<const uint8_t*>(element); break;
    case VT_I2: case VT_BOOL: view.iVal = *static_cast<const int16_t*>(element); break;
    case VT_I4: case VT_ERROR: view.lVal = *static_cast<const int32_t*>(element); break;
    case VT_R4: view.fltVal = *static_cast<const float*>(element); break;
    case VT_R8: view.dblVal = *static_cast<const double*>(element); break;
    case VT_CY: view.cyVal = *static_cast<const CY*>(element); break;
    case VT_BSTR: view.bstrVal = *static_cast<const BSTR*>(element); break;
    case VT_DISPATCH: case VT_UNKNOWN: view.punkVal = *static_cast<IUnknown* const*>(element); break;
    default: return DISP_E_BADVARTYPE;
  }
  return encodeValue(out, view, objects, depth);
}

HRESULT encodeValue(Writer& out, const VARIANT& value, const ObjectEncoder& objects, uint32_t depth) {
  if (depth > kMaxDepth) return DISP_E_BADVARTYPE;
  const VARTYPE vt = value.vt;
  // The type goes out before the value is examined, so a failure further down leaves a partial
  // value in out and the buffer should not be sent.
  out.u16(vt);
  if (vt & VT_BYREF) {
    if (value.byref == nullptr) return E_INVALIDARG;
    // The inner VARIANT is written directly and keeps its own type, which may itself be a
    // reference.
    if ((vt & ~VT_BYREF) == VT_VARIANT) return encodeValue(out, *value.pvarVal, objects, depth + 1);
    VARIANT inner;
    VariantInit(&inner);
    HRESULT hr = VariantCopyInd(&inner, &value);
    if (FAILED(hr)) return hr;
    // The inner value writes its type again: a reference to a VT_I4 takes two type fields and four
    // value bytes, eight bytes in all.
    hr = encodeValue(out, inner, objects, depth + 1);
    VariantClear(&inner);
    return hr;
  }
  if (vt & VT_ARRAY) {
    SAFEARRAY* array = value.parray;
    // The presence byte tells a null array from one that has no elements.
    out.u8(array == nullptr ? 0 : 1);
    if (array == nullptr) return S_OK;
    VARTYPE base = VT_EMPTY;
    SafeArrayGetVartype(array, &base);
    if (base != (vt & VT_TYPEMASK)) return DISP_E_BADVARTYPE;
    out.i32(array->rgsabound[0].lLbound);
    out.u32(array->rgsabound[0].cElements);
    for (uint32_t i = 0; i < array->rgsabound[0].cElements; ++i) {
      const void* element = static_cast<const char*>(array->pvData) + static_cast<size_t>(i) * array->cbElements;
      const HRESULT hr = encodeElement(out, base, element, objects, depth + 1);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  switch (vt) {
    case VT_EMPTY: case VT_NULL: return S_OK;
    case VT_UI1: out.u8(value.bVal); return S_OK;
    case VT_I2: case VT_BOOL: out.u16(static_cast<uint16_t>(value.iVal)); return S_OK;
    case VT_I4: case VT_ERROR: out.i32(value.lVal); return S_OK;
    case VT_R4: out.f32(value.fltVal); return S_OK;
    case VT_R8: out.f64(value.dblVal); return S_OK;
    case VT_CY: out.i64(value.cyVal.int64); return S_OK;
    case VT_BSTR: out.bstr(value.bstrVal); return S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      uint32_t id = 0;
      if (value.punkVal != nullptr && !objects(value.punkVal, id)) return DISP_E_TYPEMISMATCH;
      out.u32(id);
      return S_OK;
    }
    default: return DISP_E_BADVARTYPE;
  }
}

HRESULT decodeValue(Reader& in, VARIANT& out, VARTYPE& declared, const ObjectDecoder& objects, uint32_t depth) {
  // Comes before any return, so callers may clear out even after a failure.
  VariantInit(&out);
  if (depth > kMaxDepth) return DISP_E_BADVARTYPE;
  VARTYPE vt = 0;
  if (!in.u16(vt)) return E_INVALIDARG;
  declared = vt;
  if (vt & VT_BYREF) {
    VARTYPE inner = 0;
    const HRESULT hr = decodeValue(in, out, inner, objects, depth + 1);
    if (FAILED(hr)) return hr;
    const VARTYPE base = vt & ~VT_BYREF;
    // Compares the type as sent, not out.vt, because an object sent as VT_UNKNOWN arrives as
    // VT_DISPATCH. A reference to a VARIANT may hold any inner type.
    if (base != VT_VARIANT && inner != base) {
      VariantClear(&out);
      return DISP_E_BADVARTYPE;
    }
    return S_OK;
  }
  if (vt & VT_ARRAY) {
    uint8_t present = 0;
    if (!in.u8(present)) return E_INVALIDARG;
    if (present == 0) {
      out.vt = vt;
      out.parray = nullptr;
      return S_OK;
    }
    int32_t lower = 0;
    uint32_t count = 0;
    // Each element takes at least its two type bytes: a count beyond that is damage.
    if (!in.i32(lower) || !in.u32(count) || count > in.remaining() / 2) return E_INVALIDARG;
    const VARTYPE base = vt & VT_TYPEMASK;
    SAFEARRAY* array = SafeArrayCreateVector(base, lower, count);
    if (array == nullptr) return base == VT_EMPTY ? DISP_E_BADVARTYPE : E_OUTOFMEMORY;
    for (uint32_t i = 0; i < count; ++i) {
      VARIANT element;
      VARTYPE elementType = 0;
      HRESULT hr = decodeValue(in, element, elementType, objects, depth + 1);
      if (SUCCEEDED(hr) && base != VT_VARIANT && element.vt != base) hr = DISP_E_BADVARTYPE;
      if (FAILED(hr)) {
        VariantClear(&element);
        SafeArrayDestroy(array);
        return hr;
      }
      const int32_t index = lower + static_cast<int32_t>(i);
      // SafeArrayPutElement takes strings and objects as the pointer itself, and other types as
      // the address of the data. The plain numbers share one address in the union, so lVal stands
      // for them all.
      void* item = &element;
      if (base == VT_BSTR) item = element.bstrVal;
      else if (base == VT_DISPATCH || base == VT_UNKNOWN) item = element.punkVal;
      else if (base != VT_VARIANT) item = &element.lVal;
      hr = SafeArrayPutElement(array, &index, item);
      // Cleared before hr is tested, so the temporary element is released whether or not it was
      // stored.
      VariantClear(&element);
      if (FAILED(hr)) {
        SafeArrayDestroy(array);
        return hr;
      }
    }
    out.vt = vt;
    out.parray = array;
    return S_OK;
  }
  bool ok = true;
  switch (vt) {
    case VT_EMPTY: case VT_NULL: break;
    case VT_UI1: ok = in.u8(out.bVal); break;
    case VT_I2: case VT_BOOL: {
      uint16_t raw = 0;
      ok = in.u16(raw);
      out.iVal = static_cast<int16_t>(raw);
      break;
    }
    case VT_I4: case VT_ERROR: ok = in.i32(out.lVal); break;
    case VT_R4: ok = in.f32(out.fltVal); break;
    case VT_R8: ok = in.f64(out.dblVal); break;
    case VT_CY: ok = in.i64(out.cyVal.int64); break;
    case VT_BSTR: ok = in.bstr(out.bstrVal); break;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      uint32_t id = 0;
      IDispatch* object = nullptr;
      ok = in.u32(id) && (id == 0 || objects(id, object));
      out.pdispVal = object;
      // The decoder callback yields an IDispatch, so the value is labelled to match; declared
      // still tells which type was sent.
      vt = VT_DISPATCH;
      break;
    }
    default: return DISP_E_BADVARTYPE;
  }
  if (!ok) return E_INVALIDARG;
  // Set last, so a failed read leaves the type at VT_EMPTY.
  out.vt = vt;
  return S_OK;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer show
    // up as an error and not as a SIGPIPE that could end the process.
    const ssize_t written = send(fd, data, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// gone is asked only when 100 ms pass without data, so it does not interrupt a peer that keeps
// sending. With an empty gone the wait has no time limit.
bool readAll(int fd, char* data, size_t size, const std::function<bool()>& gone) {
  while (size > 0) {
    pollfd waiter = {fd, POLLIN, 0};
    const int ready = poll(&waiter, 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) {
      if (gone && gone()) return false;
      continue;
    }
    const ssize_t got = recv(fd, data, size, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero means that the peer closed the stream, which in the middle of a frame is a failure too.
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

// A null string is one byte, while an empty one is a zero flag plus a zero length, five bytes, so
// the two stay distinct.
void Writer::text(const char16_t* chars, uint32_t length, bool isNull) {
  u8(isNull ? 1 : 0);
  if (isNull) return;
  u32(length);
  raw(chars, static_cast<size_t>(length) * sizeof(char16_t));
}

bool Reader::raw(void* data, size_t size) {
  // position_ never exceeds the size, so the subtraction cannot wrap, whereas adding size to
  // position_ might. A failed read does not move the position.
  if (bytes_.size() - position_ < size) return false;
  std::memcpy(data, bytes_.data() + position_, size);
  position_ += size;
  return true;
}

bool Reader::bstr(BSTR& value) {
  value = nullptr;
  uint8_t isNull = 0;
  if (!u8(isNull)) return false;
  if (isNull != 0) return true;
  uint32_t length = 0;
  // The length counts 16-bit units. Dividing the remaining bytes avoids overflow: with 5 bytes
  // left, 2 units fit and a length of 3 is refused before anything is allocated.
  if (!u32(length) || (bytes_.size() - position_) / sizeof(char16_t) < length) return false;
  value = SysAllocStringLen(nullptr, length);
  if (value == nullptr) return false;
  std::memcpy(value, bytes_.data() + position_, static_cast<size_t>(length) * sizeof(char16_t));
  position_ += static_cast<size_t>(length) * sizeof(char16_t);
  return true;
}

HRESULT encodeVariant(Writer& out, const VARIANT& value, const ObjectEncoder& objects) {
  return encodeValue(out, value, objects, 0);
}

HRESULT decodeVariant(Reader& in, VARIANT& out, VARTYPE& declaredType, const ObjectDecoder& objects) {
  return decodeValue(in, out, declaredType, objects, 0);
}

bool sendFrame(int fd, const std::string& payload) {
  const auto length = static_cast<uint32_t>(payload.size());
  // Length and payload are joined into one buffer, so a payload of 10 bytes is passed to writeAll
  // as 14.
  std::string frame(reinterpret_cast<const char*>(&length), sizeof length);
  frame += payload;
  return writeAll(fd, frame.data(), frame.size());
}

bool receiveFrame(int fd, std::string& payload, const std::function<bool()>& gone) {
  uint32_t length = 0;
  if (!readAll(fd, reinterpret_cast<char*>(&length), sizeof length, gone)) return false;
  // Checked before the buffer is sized, so a damaged length cannot cause a huge allocation.
  if (length > kMaxFrame) return false;
  payload.assign(length, '\0');
  // A zero length succeeds at once with an empty payload. After a failure payload may hold a
  // partly filled buffer.
  return readAll(fd, payload.data(), length, gone);
}

}  // namespace platform::wire
