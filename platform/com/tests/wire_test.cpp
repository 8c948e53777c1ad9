// The byte form of values between a client and its local server: every type round-trips, and
// damaged input is refused without a crash or a leak.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/safearray.h"
#include "wire.h"

namespace {

using platform::wire::Reader;
using platform::wire::Writer;

// Both callbacks refuse every object, so the tests here cover plain data, and an object inside a
// value makes encoding or decoding fail.
const platform::wire::ObjectEncoder kNoObjects = [](IUnknown*, uint32_t&) { return false; };
const platform::wire::ObjectDecoder kNoProxies = [](uint32_t, IDispatch*&) { return false; };

// EXPECT is used because ASSERT returns without a value and so works only in void functions.
std::string encoded(const VARIANT& v) {
  Writer out;
  EXPECT_EQ(platform::wire::encodeVariant(out, v, kNoObjects), S_OK);
  return out.bytes();
}

// VT_EMPTY and VT_NULL carry no data and take the default branch. The string has characters
// outside ASCII, so a mix-up of bytes and characters would show. The caller clears the result.
VARIANT sample(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  switch (vt) {
    case VT_I2: v.iVal = -2; break;
    case VT_I4: v.lVal = 123456; break;
    case VT_R4: v.fltVal = -0.75f; break;
    case VT_R8: v.dblVal = 2.5; break;
    case VT_CY: v.cyVal.int64 = 99999; break;
    case VT_BOOL: v.boolVal = VARIANT_TRUE; break;
    case VT_ERROR: v.scode = DISP_E_PARAMNOTFOUND; break;
    case VT_BSTR: v.bstrVal = platform::toBstr("\xC3\xA9t\xC3\xA9"); break;
    default: break;
  }
  return v;
}

TEST(Wire, PlainValuesRoundTrip) {
  for (VARTYPE vt : {VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_BOOL, VT_ERROR, VT_BSTR}) {
    VARIANT v = sample(vt);
    const std::string bytes = encoded(v);
    Reader in(bytes);
    VARIANT back;
    VARTYPE declared = 0;
    ASSERT_EQ(platform::wire::decodeVariant(in, back, declared, kNoProxies), S_OK) << vt;
    // The decoder must use up exactly what the encoder wrote; bytes left over would be taken for
    // the start of the next value.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(declared, vt);
    EXPECT_EQ(back.vt, vt);
    VARIANT a;
    VARIANT b;
    VariantInit(&a);
    VariantInit(&b);
    // Null and error values do not convert to text, so for them the test stops at the type. The
    // others are compared as text, which lets one check serve them all.
    if (vt != VT_NULL && vt != VT_ERROR) {
      ASSERT_EQ(VariantChangeType(&a, &v, 0, VT_BSTR), S_OK);
      ASSERT_EQ(VariantChangeType(&b, &back, 0, VT_BSTR), S_OK);
      EXPECT_EQ(platform::fromBstr(a.bstrVal), platform::fromBstr(b.bstrVal));
    }
    VariantClear(&a);
    VariantClear(&b);
    VariantClear(&back);
    VariantClear(&v);
  }
}

TEST(Wire, NullStringStaysNullAndReferencesCarryTheirValue) {
  VARIANT null;
  VariantInit(&null);
  null.vt = VT_BSTR;
  null.bstrVal = nullptr;
  std::string bytes = encoded(null);
  Reader in(bytes);
  VARIANT back;
  VARTYPE declared = 0;
  ASSERT_EQ(platform::wire::decodeVariant(in, back, declared, kNoProxies), S_OK);
  // Null and empty strings both have length zero, so the encoding has to keep the difference
  // itself.
  EXPECT_EQ(back.bstrVal, nullptr);

  BSTR text = platform::toBstr("in");
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_BSTR;
  ref.pbstrVal = &text;
  bytes = encoded(ref);
  Reader refIn(bytes);
  // back still holds the null string, so nothing is lost when it is written over.
  ASSERT_EQ(platform::wire::decodeVariant(refIn, back, declared, kNoProxies), S_OK);
  // The declared type keeps the by-reference bit, while the value comes back as a plain string
  // that back owns. The receiving side can tell from declared that the argument was passed by
  // reference.
  EXPECT_EQ(declared, VT_BYREF | VT_BSTR);
  EXPECT_EQ(back.vt, VT_BSTR);
  EXPECT_EQ(platform::fromBstr(back.bstrVal), "in");
  VariantClear(&back);
  SysFreeString(text);
}

// Builds an array with bounds 1 to 3 holding a number, a string and a number. The array copies
// each element, so the local one is cleared in every round; the returned variant owns the array.
VARIANT variantArray() {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 1, 3);
  for (int32_t i = 1; i <= 3; ++i) {
    VARIANT element = sample(i == 2 ? VT_BSTR : VT_I4);
    SafeArrayPutElement(array, &i, &element);
    VariantClear(&element);
  }
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = array;
  return v;
}

TEST(Wire, ArraysRoundTripWithTheirBounds) {
  VARIANT v = variantArray();
  const std::string bytes = encoded(v);
  Reader in(bytes);
  VARIANT back;
  VARTYPE declared = 0;
  ASSERT_EQ(platform::wire::decodeVariant(in, back, declared, kNoProxies), S_OK);
  ASSERT_EQ(back.vt, VT_ARRAY | VT_VARIANT);
  int32_t low = 0;
  int32_t high = 0;
  SafeArrayGetLBound(back.parray, 1, &low);
  SafeArrayGetUBound(back.parray, 1, &high);
  // A lower bound of 1 shows that the bounds travel with the data: a decoder that assumed 0 would
  // give 0 to 2.
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 3);
  int32_t index = 2;
  VARIANT element;
  VariantInit(&element);
  ASSERT_EQ(SafeArrayGetElement(back.parray, &index, &element), S_OK);
  EXPECT_EQ(platform::fromBstr(element.bstrVal), "\xC3\xA9t\xC3\xA9");
  VariantClear(&element);
  VariantClear(&back);
  VariantClear(&v);
}

TEST(Wire, ObjectsNeedTheSidesConsent) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = reinterpret_cast<IDispatch*>(0x10);  // never touched: the encoder refuses it
  Writer out;
  EXPECT_EQ(platform::wire::encodeVariant(out, v, kNoObjects), DISP_E_TYPEMISMATCH);
  // Written by hand because the encoder refuses objects: a type code and then an object number.
  // The decoder offers the number to kNoProxies and fails when that returns false. v is not
  // cleared, since that would call Release on its made-up pointer.
  Writer id;
  id.u16(VT_DISPATCH);
  id.u32(7);
  Reader in(id.bytes());
  VARIANT back;
  VARTYPE declared = 0;
  EXPECT_EQ(platform::wire::decodeVariant(in, back, declared, kNoProxies), E_INVALIDARG);
}

// Every cut of a valid encoding, and random bytes, are refused cleanly.
TEST(Wire, DamagedInputIsRefused) {
  VARIANT v = variantArray();
  const std::string bytes = encoded(v);
  VariantClear(&v);
  // Runs from no bytes at all to one byte short of the whole, so every cut lacks something.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const std::string part = bytes.substr(0, cut);
    Reader in(part);
    VARIANT back;
    VARTYPE declared = 0;
    EXPECT_TRUE(FAILED(platform::wire::decodeVariant(in, back, declared, kNoProxies))) << cut;
    // back was not initialised, so the decoder itself must leave it empty on failure. Parts
    // already decoded, such as the first array elements, have to be freed by then, as the caller
    // has nothing to clear.
    EXPECT_EQ(back.vt, VT_EMPTY);
  }
  // The fixed seed gives the same noise in every run, so a failure can be repeated.
  std::mt19937 random(20261221);
  for (int round = 0; round < 2000; ++round) {
    std::string noise(random() % 40, '\0');
    for (char& c : noise) c = static_cast<char>(random() % 256);
    // Purely random bytes would seldom get past the type code, so every other round shapes the
    // first two. The second byte is 0x20 in 1/4 of these rounds, 0x40 in 3/16 and 0 in 9/16.
    if (round % 2 == 0 && noise.size() >= 2) {
      noise[0] = static_cast<char>(random() % 16);  // mostly valid type codes
      noise[1] = static_cast<char>(random() % 4 == 0 ? 0x20 : (random() % 4 == 0 ? 0x40 : 0));
    }
    Reader in(noise);
    VARIANT back;
    VARTYPE declared = 0;
    // Noise may happen to form a valid value, so either outcome is accepted. A value that does
    // decode has to be cleared, or it would count as a leak.
    if (SUCCEEDED(platform::wire::decodeVariant(in, back, declared, kNoProxies))) VariantClear(&back);
  }
}

}  // namespace
