// Single-precision values: conversions to and from the other types, arrays, and members of a
// dispatch table that take and return them.
#include <cfloat>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/dispatchtable.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace {

// Checks VT_R4 values along the ways they travel: VariantChangeType in both directions,
// by-reference variants, safe arrays and a dispatch table. Small helpers build the source
// variants, and tables of cases list input, expected code and expected value. The last part
// defines an interface with its member table and an object for it, then calls the object through
// Invoke alone, so arguments and results pass through the same conversions.
VARIANT single(float value) {
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_R4;
  out.fltVal = value;
  return out;
}

// The variant owns its string, so the caller has to clear it.
VARIANT text(const char* value) {
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_BSTR;
  out.bstrVal = platform::toBstr(value);
  return out;
}

VARIANT number(VARTYPE vt, double value) {
  VARIANT out;
  VariantInit(&out);
  out.vt = vt;
  switch (vt) {
    case VT_UI1: out.bVal = static_cast<uint8_t>(value); break;
    case VT_I2: out.iVal = static_cast<int16_t>(value); break;
    case VT_I4: out.lVal = static_cast<int32_t>(value); break;
    case VT_R8: out.dblVal = value; break;
    case VT_BOOL: out.boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    // Currency is an integer count of ten-thousandths: 1.25 is stored as 12500.
    case VT_CY: out.cyVal.int64 = static_cast<int64_t>(value * 10000); break;
    default: break;
  }
  return out;
}

// The value is held as a double whatever its type, and number() narrows it; expected is ignored
// for a failing case.
struct ToSingleCase {
  VARTYPE vt;
  double value;
  HRESULT hr;
  float expected;
};

TEST(Single, OtherTypesBecomeTheNearestSingleOrOverflow) {
  // A true boolean is stored as -1 and converts to -1.0. A finite double beyond the range of a
  // single overflows, and so do infinity and NaN.
  const ToSingleCase cases[] = {
      {VT_UI1, 200, S_OK, 200.0f},       {VT_I2, -32768, S_OK, -32768.0f},
      {VT_I4, 16777217, S_OK, 16777216.0f},  // beyond 24 bits: the nearest single
      {VT_R8, 0.1, S_OK, 0.1f},          {VT_R8, -2.5, S_OK, -2.5f},
      {VT_R8, 1e39, DISP_E_OVERFLOW, 0}, {VT_R8, -1e39, DISP_E_OVERFLOW, 0},
      {VT_R8, INFINITY, DISP_E_OVERFLOW, 0}, {VT_R8, NAN, DISP_E_OVERFLOW, 0},
      {VT_BOOL, 1, S_OK, -1.0f},         {VT_CY, 1.25, S_OK, 1.25f},
  };
  for (const ToSingleCase& c : cases) {
    VARIANT source = number(c.vt, c.value);
    // Holds 7 beforehand, so a failed conversion can be seen to leave both type and value alone.
    VARIANT out = single(7.0f);
    EXPECT_EQ(VariantChangeType(&out, &source, 0, VT_R4), c.hr) << c.vt << " " << c.value;
    EXPECT_EQ(out.vt, VT_R4);
    EXPECT_EQ(out.fltVal, SUCCEEDED(c.hr) ? c.expected : 7.0f) << c.vt << " " << c.value;  // a failure leaves dest
  }
  // Blanks around a number are accepted. Text that is no number is a type mismatch, while 1e40 is
  // a number too large for a single and so an overflow.
  const std::pair<const char*, HRESULT> texts[] = {{" 1.5 ", S_OK}, {"abc", DISP_E_TYPEMISMATCH}, {"1e40", DISP_E_OVERFLOW}};
  for (const auto& [given, hr] : texts) {
    VARIANT source = text(given);
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &source, 0, VT_R4), hr) << given;
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(out.fltVal, 1.5f);
    }
    VariantClear(&source);
  }
}

struct FromSingleCase {
  float value;
  VARTYPE vt;
  HRESULT hr;
  double expected;
};

TEST(Single, ASingleBecomesTheOtherTypes) {
  // Widening 0.1f keeps the single's rounding error, so the expected value is the cast single and
  // not the double 0.1. Going to currency rounds to four decimals, which makes 1.2345 exact again.
  const FromSingleCase cases[] = {
      {2.5f, VT_I4, S_OK, 2},          {3.5f, VT_I2, S_OK, 4},  // halves to the even neighbour
      {-1.0f, VT_UI1, DISP_E_OVERFLOW, 0}, {1e10f, VT_I4, DISP_E_OVERFLOW, 0},
      {0.1f, VT_R8, S_OK, static_cast<double>(0.1f)},
      {0.0f, VT_BOOL, S_OK, 0},        {-3.0f, VT_BOOL, S_OK, -1},
      {1.2345f, VT_CY, S_OK, 1.2345},
  };
  for (const FromSingleCase& c : cases) {
    VARIANT source = single(c.value);
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &source, 0, c.vt), c.hr) << c.value << " to " << c.vt;
    if (FAILED(c.hr)) continue;
    // Each result is converted once more, to a double, so that one comparison serves all target
    // types.
    VARIANT asDouble;
    VariantInit(&asDouble);
    ASSERT_EQ(VariantChangeType(&asDouble, &out, 0, VT_R8), S_OK);
    EXPECT_DOUBLE_EQ(asDouble.dblVal, c.expected) << c.value << " to " << c.vt;
  }
  // Text shows the digits a single holds, not the double's tail.
  const std::pair<float, const char*> shown[] = {{0.1f, "0.1"}, {-1.5f, "-1.5"}, {16777216.0f, "1.677722E+07"}, {3e-8f, "3E-08"}};
  // Seven significant digits are shown: 16777216 has eight and turns into 1.677722E+07, with at
  // least two digits in the exponent.
  for (const auto& [value, expected] : shown) {
    VARIANT source = single(value);
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &source, 0, VT_BSTR), S_OK);
    EXPECT_EQ(platform::fromBstr(out.bstrVal), expected);
    VariantClear(&out);
  }
}

TEST(Single, ReferencesAndArraysOfSingles) {
  float stored = 4.25f;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_R4;
  ref.pfltVal = &stored;
  VARIANT copy;
  VariantInit(&copy);
  // Follows the reference, so the copy holds the value itself and no longer the address.
  ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
  EXPECT_EQ(copy.vt, VT_R4);
  EXPECT_EQ(copy.fltVal, 4.25f);
  // Clearing a by-reference variant frees nothing, as stored belongs to the test.
  EXPECT_EQ(VariantClear(&ref), S_OK);

  // Three elements from lower bound 0, so the last index is 2 and its value 0.5 * 2 = 1.
  SAFEARRAYBOUND bound{3, 0};
  SAFEARRAY* array = SafeArrayCreate(VT_R4, 1, &bound);
  ASSERT_NE(array, nullptr);
  for (int32_t i = 0; i < 3; ++i) {
    float value = 0.5f * static_cast<float>(i);
    ASSERT_EQ(SafeArrayPutElement(array, &i, &value), S_OK);
  }
  int32_t last = 2;
  float read = 0;
  ASSERT_EQ(SafeArrayGetElement(array, &last, &read), S_OK);
  EXPECT_EQ(read, 1.0f);
  SafeArrayDestroy(array);
}

// A member table with single-precision arguments and results, called through Invoke.
class IScale : public IDispatch {
 public:
  virtual HRESULT put_Factor(float value) = 0;
  virtual HRESULT get_Factor(float* value) = 0;
  virtual HRESULT Scaled(float x, float* result) = 0;
};
inline constexpr IID IID_IScale = {0x1B2C3D4E, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

constexpr platform::DispParam kFactorParams[] = {{"value", VT_R4, platform::PARAMFLAG_FIN, nullptr}};
// The default is kept as text and has to be converted to the parameter's type when the argument is
// missing.
constexpr platform::DispParam kScaledParams[] = {{"x", VT_R4, platform::PARAMFLAG_FIN | platform::PARAMFLAG_FOPT |
                                                              platform::PARAMFLAG_FHASDEFAULT, "0.5"}};
// Both Factor entries share id 1; the flags passed to Invoke choose between writing and reading.
constexpr platform::DispMember kScaleMembers[] = {
    {"Factor", 1, DISPATCH_PROPERTYPUT, kFactorParams, VT_EMPTY, false, "", platform::dispThunk<&IScale::put_Factor>},
    {"Factor", 1, DISPATCH_PROPERTYGET, {}, VT_R4, false, "", platform::dispThunk<&IScale::get_Factor>},
    {"Scaled", 2, DISPATCH_METHOD, kScaledParams, VT_R4, false, "", platform::dispThunk<&IScale::Scaled>},
};
constexpr platform::DispInterface kScaleTable = {"IScale", &IID_IScale, "", kScaleMembers};

// Lives on the test's stack, so its reference count is a constant and Release does not delete it.
class Scale final : public platform::DispatchImpl<IScale> {
 public:
  Scale() : DispatchImpl(kScaleTable) {}
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = this;
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT put_Factor(float value) override {
    factor_ = value;
    return S_OK;
  }
  HRESULT get_Factor(float* value) override {
    *value = factor_;
    return S_OK;
  }
  HRESULT Scaled(float x, float* result) override {
    *result = x * factor_;
    return S_OK;
  }

 private:
  float factor_ = 1.0f;
};

TEST(Single, DispatchTablesPassSinglesBothWays) {
  Scale scale;
  VARIANT given = text("2.5");  // converted to the parameter's single
  // A property put passes the new value as a named argument with this reserved id, hence the count
  // of one named argument.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put = {&given, &named, 1, 1};
  ASSERT_EQ(scale.Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&given);
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  ASSERT_EQ(scale.Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_R4);
  EXPECT_EQ(result.fltVal, 2.5f);
  // A missing argument takes its default.
  ASSERT_EQ(scale.Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
  // The default 0.5 times the factor 2.5 set above.
  EXPECT_EQ(result.fltVal, 1.25f);
  VARIANT tooBig = number(VT_R8, 1e300);
  DISPPARAMS call = {&tooBig, nullptr, 1, 0};
  // Preset to 99 to show that the failing call writes the position of the bad argument, here 0.
  uint32_t argumentError = 99;
  EXPECT_EQ(scale.Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &call, &result, nullptr, &argumentError), DISP_E_OVERFLOW);
  EXPECT_EQ(argumentError, 0u);
}

}  // namespace
