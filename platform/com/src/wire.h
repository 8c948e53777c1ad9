#pragma once
// The byte form of late-bound calls between a client and its local server: frames of a 32-bit
// length and a payload, values written little-endian as they are in memory here.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/com/dispatch.h"

namespace platform::wire {

enum Message : uint8_t {
  kGetIDsOfNames = 'N',
  kInvoke = 'I',
  kRelease = 'R',
};

class Writer {
 public:
  void u8(uint8_t v) { raw(&v, 1); }
  void u16(uint16_t v) { raw(&v, 2); }
  void u32(uint32_t v) { raw(&v, 4); }
  void i32(int32_t v) { raw(&v, 4); }
  void i64(int64_t v) { raw(&v, 8); }
  void f32(float v) { raw(&v, 4); }
  void f64(double v) { raw(&v, 8); }
  void text(const char16_t* chars, uint32_t length, bool isNull);
  void bstr(BSTR value) { text(value, SysStringLen(value), value == nullptr); }
  void append(const Writer& other) { buffer_ += other.buffer_; }
  const std::string& bytes() const { return buffer_; }

 private:
  void raw(const void* data, size_t size) { buffer_.append(static_cast<const char*>(data), size); }
  std::string buffer_;
};

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  bool u8(uint8_t& v) { return raw(&v, 1); }
  bool u16(uint16_t& v) { return raw(&v, 2); }
  bool u32(uint32_t& v) { return raw(&v, 4); }
  bool i32(int32_t& v) { return raw(&v, 4); }
  bool i64(int64_t& v) { return raw(&v, 8); }
  bool f32(float& v) { return raw(&v, 4); }
  bool f64(double& v) { return raw(&v, 8); }
  // A new BSTR (null when it was sent null); false when the bytes run out or memory does.
  bool bstr(BSTR& value);
  bool atEnd() const { return position_ == bytes_.size(); }
  size_t remaining() const { return bytes_.size() - position_; }

 private:
  bool raw(void* data, size_t size);
  const std::string& bytes_;
  size_t position_ = 0;
};

// Objects cross as numbers that the sending side hands out. The encoder gives the number of an
// object (false: it cannot be sent); the decoder makes the receiving side's stand-in for a number
// (null for 0) and reports failure through its return of false.
using ObjectEncoder = std::function<bool(IUnknown* object, uint32_t& id)>;
using ObjectDecoder = std::function<bool(uint32_t id, IDispatch*& object)>;

// A by-reference value is written as its type followed by the value it points at.
HRESULT encodeVariant(Writer& out, const VARIANT& value, const ObjectEncoder& objects);
// out receives an owned plain value; declaredType the type as sent (with VT_BYREF when it was a
// reference). For a by-reference VARIANT, out is the inner value.
HRESULT decodeVariant(Reader& in, VARIANT& out, VARTYPE& declaredType, const ObjectDecoder& objects);

// Whole frames over a stream socket; false when the peer has gone or the stream broke.
bool sendFrame(int fd, const std::string& payload);
// Waits for a frame; gone() is asked about every 100 ms whether to give up waiting.
bool receiveFrame(int fd, std::string& payload, const std::function<bool()>& gone);

}  // namespace platform::wire
