// Automation strings, values, arrays and identifiers.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace {

TEST(Bstr, NullAndEmptyAreDifferentStringsOfLengthZero) {
  BSTR empty = SysAllocString(u"");
  // An empty string is a real allocation that holds just its terminator, whereas null is no
  // allocation at all. The length functions and fromBstr treat both alike, so a pointer test is
  // the way to tell them apart.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], u'\0');
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(platform::fromBstr(nullptr), "");
  EXPECT_EQ(platform::fromBstr(empty), "");
  SysFreeString(empty);
  SysFreeString(nullptr);
}

TEST(Bstr, LengthPrefixCountsEmbeddedNulsAndBytes) {
  const char16_t text[] = {u'a', u'\0', u'b'};
  // The array has no terminator and a NUL in the middle, so its length must be given. Three
  // characters of two bytes each make 6 bytes, and the terminator at s[3] is added without being
  // counted.
  BSTR s = SysAllocStringLen(text, 3);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  EXPECT_EQ(s[3], u'\0');
  // Crossing into 8-bit text cuts at the first NUL.
  EXPECT_EQ(platform::fromBstr(s), "a");
  SysFreeString(s);

  // The byte form may hold an odd number of bytes. The character length rounds down: 3 bytes are 1
  // whole character.
  BSTR bytes = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(bytes), 3u);
  EXPECT_EQ(SysStringLen(bytes), 1u);
  SysFreeString(bytes);
}

TEST(Bstr, ReallocationReplacesTheString) {
  BSTR s = SysAllocString(u"old");
  // The call frees the old string and writes the new pointer through its argument, so a copy of
  // the old pointer must not be used afterwards.
  ASSERT_TRUE(SysReAllocString(&s, u"newer"));
  EXPECT_EQ(platform::bstrView(s), u"newer");
  // Just the first 2 of the 3 characters are taken.
  ASSERT_TRUE(SysReAllocStringLen(&s, u"xyz", 2));
  EXPECT_EQ(platform::bstrView(s), u"xy");
  SysFreeString(s);
}

struct Conversion {
  std::string utf8;
  std::u16string utf16;
};

TEST(Bstr, ConvertsNonAsciiTextBothWays) {
  // The cases cover UTF-8 sequences of one to four bytes; the four-byte one becomes a surrogate
  // pair, two UTF-16 units. The literal is split before the "e" because a hex escape takes in
  // every hex digit that follows, and \x9Fe would be a different number.
  const Conversion cases[] = {
      {"plain", u"plain"},
      {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
      {"\xE2\x82\xAC 5", u"\u20AC 5"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"", u""},
  };
  for (const Conversion& c : cases) {
    BSTR s = platform::toBstr(c.utf8);
    // Even the empty case must give a real string, not null.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(platform::bstrView(s), c.utf16) << c.utf8;
    EXPECT_EQ(platform::fromBstr(s), c.utf8);
    SysFreeString(s);
  }
}

TEST(Bstr, MalformedInputBecomesReplacementCharacters) {
  // 0xFF cannot occur in UTF-8. It costs one replacement character, and decoding goes on with the
  // next byte, so "b" survives.
  EXPECT_EQ(platform::utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(platform::utf8ToUtf16("\xC3"), u"\uFFFD");           // cut sequence
  EXPECT_EQ(platform::utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong form
  // 0xD800 is the first half of a surrogate pair, and 'y' cannot be its second half. Only the half
  // is replaced, by U+FFFD in its three UTF-8 bytes, and 'y' is kept.
  const char16_t lone[] = {u'x', 0xD800, u'y'};
  EXPECT_EQ(platform::utf16ToUtf8(std::u16string_view(lone, 3)), "x\xEF\xBF\xBDy");
}

TEST(Bstr, EightBitTextEndsAtItsFirstNul) {
  // The explicit length puts the NUL inside the std::string; without it the constructor would stop
  // there and the test would prove nothing about toBstr.
  BSTR s = platform::toBstr(std::string("ab\0cd", 5));
  EXPECT_EQ(platform::bstrView(s), u"ab");
  SysFreeString(s);
  BSTR fromNull = platform::toBstr(static_cast<const char*>(nullptr));
  ASSERT_NE(fromNull, nullptr);  // an empty text goes out as an empty string, never null
  EXPECT_EQ(SysStringLen(fromNull), 0u);
  SysFreeString(fromNull);
}

TEST(Guid, TextFormRoundTripsInEitherCase) {
  const GUID g = {0x1977CF26, 0x1C24, 0x447D, {0x81, 0xC8, 0xFC, 0x96, 0x00, 0xCA, 0x2C, 0xFF}};
  EXPECT_EQ(platform::guidToString(g), "{1977CF26-1C24-447D-81C8-FC9600CA2CFF}");
  GUID parsed{};
  ASSERT_TRUE(platform::guidFromString("{1977cf26-1c24-447d-81c8-fc9600ca2cff}", parsed));
  EXPECT_EQ(parsed, g);
  // The text takes 38 characters: 32 digits, 4 hyphens and 2 braces. With the terminator that is
  // 39, which is also the count returned.
  char16_t wide[39];
  EXPECT_EQ(StringFromGUID2(g, wide, 39), 39);
  CLSID back{};
  EXPECT_EQ(CLSIDFromString(wide, &back), S_OK);
  EXPECT_EQ(back, g);
  // A buffer of 38 has no room for the terminator, so the result is 0 and not a shortened text.
  EXPECT_EQ(StringFromGUID2(g, wide, 38), 0);
}

TEST(Guid, RejectsMalformedText) {
  GUID g = GUID_NULL;
  // In turn: nothing at all, no braces, one digit too few, a letter that is no hex digit, and a
  // plus sign where a hyphen belongs.
  for (const char* bad : {"", "1977CF26-1C24-447D-81C8-FC9600CA2CFF", "{1977CF26-1C24-447D-81C8-FC9600CA2CF}",
                          "{1977CF26-1C24-447D-81C8-FC9600CA2CFG}", "{1977CF26+1C24-447D-81C8-FC9600CA2CFF}"}) {
    EXPECT_FALSE(platform::guidFromString(bad, g)) << bad;
  }
  // Five failed parses have left g as it was, so a caller's value survives bad text.
  EXPECT_EQ(g, GUID_NULL);
  EXPECT_EQ(CLSIDFromString(u"{nope}", &g), CO_E_CLASSSTRING);
}

TEST(Guid, HresultTestsAndValues) {
  // S_FALSE is not zero but still a success: the macros look at the sign, not at equality with
  // S_OK.
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(FAILED(E_FAIL));
  // HRESULT is signed and failures are negative, so the cast is needed to compare with the usual
  // hex form.
  EXPECT_EQ(static_cast<uint32_t>(E_FAIL), 0x80004005u);
  EXPECT_EQ(static_cast<uint32_t>(CLASS_E_NOAGGREGATION), 0x80040110u);
  EXPECT_EQ(static_cast<uint32_t>(DISP_E_EXCEPTION), 0x80020009u);
}

// --- VARIANT

VARIANT makeI4(int32_t v) {
  VARIANT out;
  // A local VARIANT starts with random contents. Initialising it first gives it a valid type
  // before the fields are set.
  VariantInit(&out);
  out.vt = VT_I4;
  out.lVal = v;
  return out;
}

VARIANT makeR8(double v) {
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_R8;
  out.dblVal = v;
  return out;
}

// Takes the raw 16-bit value and not a bool, so that a test can build a boolean of 1, which is
// neither VARIANT_TRUE nor VARIANT_FALSE.
VARIANT makeBool(int16_t v) {
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_BOOL;
  out.boolVal = v;
  return out;
}

// The result owns its string, so the caller has to clear it.
VARIANT makeText(const char* text) {
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_BSTR;
  out.bstrVal = platform::toBstr(text);
  return out;
}

// Converts into a temporary and leaves v alone. The "<failed>" text makes a refused conversion
// differ from one that gives an empty string.
std::string asText(const VARIANT& v) {
  VARIANT t;
  VariantInit(&t);
  if (FAILED(VariantChangeType(&t, &v, 0, VT_BSTR))) return "<failed>";
  std::string out = platform::fromBstr(t.bstrVal);
  VariantClear(&t);
  return out;
}

TEST(Variant, ToBooleanAnyNonzeroIsMinusOne) {
  VARIANT text = makeText("3");
  // The array holds a plain copy of text, which shares the same BSTR. That is why the loop clears
  // no source and text is cleared once at the end.
  const VARIANT sources[] = {makeI4(1), makeI4(-7), makeR8(0.5), text};
  for (const VARIANT& source : sources) {
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &source, 0, VT_BOOL), S_OK);
    // 0.5 has to count as true, so the value is compared with zero before any rounding to an
    // integer.
    EXPECT_EQ(out.boolVal, VARIANT_TRUE);
  }
  VARIANT zero = makeI4(0);
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &zero, 0, VT_BOOL), S_OK);
  EXPECT_EQ(out.boolVal, VARIANT_FALSE);
  VariantClear(&text);
  // Reading is lenient, any nonzero value being true, while writing always gives -1 for true.
  EXPECT_TRUE(platform::fromVariantBool(1));
  EXPECT_EQ(platform::toVariantBool(true), -1);
}

TEST(Variant, ABooleanKeepsItsExactValueWhenAlreadyBoolean) {
  // Members that accept only exactly -1 as true must see what the caller sent.
  VARIANT odd = makeBool(1);
  VARIANT out;
  VariantInit(&out);
  // Source and target type are the same, so the value is copied as it is. The integer 1 in the
  // test above becomes -1, but this boolean 1 stays 1.
  ASSERT_EQ(VariantChangeType(&out, &odd, 0, VT_BOOL), S_OK);
  EXPECT_EQ(out.boolVal, 1);
}

// The sources used with this struct are numbers, currency and empty values, which own no memory,
// so none needs clearing.
struct ToTextCase {
  VARIANT source;
  const char* text;
};

TEST(Variant, ChangeTypeToText) {
  VARIANT cy;
  VariantInit(&cy);
  cy.vt = VT_CY;
  // Currency is a whole number of ten-thousandths.
  cy.cyVal.int64 = -12345;  // -1.2345
  VARIANT empty;
  VariantInit(&empty);
  // 0.1 has no exact binary form, yet it must come out in its short form and not with a tail of
  // digits. Booleans give their number unless a flag asks for words.
  const ToTextCase cases[] = {
      {makeI4(-42), "-42"}, {makeR8(1.5), "1.5"}, {makeR8(0.1), "0.1"}, {makeBool(-1), "-1"},
      {makeBool(0), "0"},   {cy, "-1.2345"},      {empty, ""},
  };
  for (const ToTextCase& c : cases) EXPECT_EQ(asText(c.source), c.text);
  VARIANT b = makeBool(-1);
  VARIANT t;
  VariantInit(&t);
  // The flag switches the same boolean from "-1" to "True".
  ASSERT_EQ(VariantChangeType(&t, &b, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(platform::fromBstr(t.bstrVal), "True");
  VariantClear(&t);
}

struct ToIntCase {
  const char* text;
  HRESULT hr;
  int32_t value;
};

TEST(Variant, TextToI4ParsesRoundsAndRejects) {
  // One bad character refuses the whole text, as in "12x"; the leading 12 is not used.
  // "3000000000" is a proper number but above the 32-bit limit of 2147483647, so it reports
  // overflow and not a type mismatch.
  const ToIntCase cases[] = {
      {"17", S_OK, 17},
      {"  -3  ", S_OK, -3},
      {"+8", S_OK, 8},
      {"2.5", S_OK, 2},  // halves go to the even neighbour
      {"3.5", S_OK, 4},
      {"1e3", S_OK, 1000},
      {"abc", DISP_E_TYPEMISMATCH, 0},
      {"", DISP_E_TYPEMISMATCH, 0},
      {"12x", DISP_E_TYPEMISMATCH, 0},
      {"3000000000", DISP_E_OVERFLOW, 0},
  };
  for (const ToIntCase& c : cases) {
    VARIANT source = makeText(c.text);
    // 99 is no expected result, so it shows whether a failed conversion wrote to its target.
    VARIANT out = makeI4(99);
    EXPECT_EQ(VariantChangeType(&out, &source, 0, VT_I4), c.hr) << c.text;
    EXPECT_EQ(out.lVal, SUCCEEDED(c.hr) ? c.value : 99) << c.text;  // a failure leaves dest alone
    VariantClear(&source);
  }
}

TEST(Variant, TextToBoolAcceptsWordsAndNumbers) {
  // Words match in any case. Numeric text follows the nonzero rule, so "2" gives -1 and not 2.
  const std::pair<const char*, int16_t> cases[] = {{"True", -1}, {"false", 0}, {"TRUE", -1}, {"2", -1}, {"0", 0}};
  for (const auto& [text, expected] : cases) {
    VARIANT source = makeText(text);
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &source, 0, VT_BOOL), S_OK) << text;
    EXPECT_EQ(out.boolVal, expected) << text;
    VariantClear(&source);
  }
}

TEST(Variant, NullAndErrorDoNotConvert) {
  VARIANT null;
  VariantInit(&null);
  null.vt = VT_NULL;
  VARIANT missing;
  VariantInit(&missing);
  // This pair of type and code is how Automation marks an optional argument that the caller left
  // out.
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&out, &missing, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  // Asking for the type a value already has is a copy, so it works even for types that convert to
  // nothing else.
  EXPECT_EQ(VariantChangeType(&out, &missing, 0, VT_ERROR), S_OK);
  EXPECT_EQ(out.scode, DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_NULL), S_OK);
  // The target type is checked before the source: a null value would otherwise give
  // DISP_E_TYPEMISMATCH here, as it does above.
  EXPECT_EQ(VariantChangeType(&out, &null, 0, 0x0FFF), DISP_E_BADVARTYPE);
}

TEST(Variant, CopyIsDeepAndClearFrees) {
  VARIANT source = makeText("value");
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  // Different pointers prove that each variant has its own string, so both can be cleared without
  // freeing one twice.
  EXPECT_NE(copy.bstrVal, source.bstrVal);
  EXPECT_EQ(platform::fromBstr(copy.bstrVal), "value");
  VariantClear(&source);
  // Clearing also resets the type, so clearing the same variant again frees nothing.
  EXPECT_EQ(source.vt, VT_EMPTY);
  EXPECT_EQ(platform::fromBstr(copy.bstrVal), "value");
  // Copying over a value frees what it held (the leak check of the sanitizer build sees it).
  VARIANT other = makeText("other");
  ASSERT_EQ(VariantCopy(&copy, &other), S_OK);
  EXPECT_EQ(platform::fromBstr(copy.bstrVal), "other");
  VariantClear(&copy);
  VariantClear(&other);
}

TEST(Variant, ByReferenceValuesAreReadThrough) {
  BSTR text = platform::toBstr("12");
  VARIANT ref;
  VariantInit(&ref);
  // The variant points at the variable text and does not own its string, so text must outlive ref.
  ref.vt = VT_BYREF | VT_BSTR;
  ref.pbstrVal = &text;
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 12);
  VARIANT copy;
  VariantInit(&copy);
  // Unlike a plain copy, this one follows the reference: the result is an ordinary string with
  // memory of its own, and must be cleared.
  ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, text);
  VariantClear(&copy);
  VariantClear(&ref);  // a reference owns nothing
  EXPECT_EQ(platform::fromBstr(text), "12");
  SysFreeString(text);
}

TEST(Variant, InPlaceChangeTypeFreesTheOldValue) {
  VARIANT v = makeText("5");
  // Source and target are the same variant, so the new value has to be worked out before the old
  // string is freed.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);
  EXPECT_EQ(v.vt, VT_I2);
  EXPECT_EQ(v.iVal, 5);
  // 40000 is above the 16-bit limit of 32767. The refused change leaves the variant with its old
  // type, so it can still be used and cleared.
  VARIANT big = makeI4(40000);
  EXPECT_EQ(VariantChangeType(&big, &big, 0, VT_I2), DISP_E_OVERFLOW);
  EXPECT_EQ(big.vt, VT_I4);
}

TEST(Variant, CurrencyConversions) {
  VARIANT r = makeR8(2.71828);
  VARIANT cy;
  VariantInit(&cy);
  ASSERT_EQ(VariantChangeType(&cy, &r, 0, VT_CY), S_OK);
  // 2.71828 times 10000 is 27182.8, which rounds to 27183. The way back gives 2.7183: digits
  // beyond the fourth decimal are lost.
  EXPECT_EQ(cy.cyVal.int64, 27183);
  VARIANT back;
  VariantInit(&back);
  ASSERT_EQ(VariantChangeType(&back, &cy, 0, VT_R8), S_OK);
  EXPECT_DOUBLE_EQ(back.dblVal, 2.7183);
}

// --- SAFEARRAY

TEST(SafeArray, BoundsAndIndexChecks) {
  // The arguments are the lower bound and the number of elements, so the upper bound is 1 + 3 - 1
  // = 3.
  SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 1, 3);
  ASSERT_NE(a, nullptr);
  int32_t low = 0;
  int32_t high = 0;
  EXPECT_EQ(SafeArrayGetLBound(a, 1, &low), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 1, &high), S_OK);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 3);
  // Dimensions count from 1, and a vector has just the one.
  EXPECT_EQ(SafeArrayGetLBound(a, 2, &low), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetDim(a), 1u);
  for (int32_t i = 1; i <= 3; ++i) {
    int32_t value = i * 10;
    EXPECT_EQ(SafeArrayPutElement(a, &i, &value), S_OK);
  }
  // An index is checked against the bounds and is not an offset from the start: 0 is refused
  // because this array begins at 1, and 4 lies just past its end.
  for (int32_t bad : {0, 4, -1}) {
    int32_t value = 0;
    EXPECT_EQ(SafeArrayPutElement(a, &bad, &value), DISP_E_BADINDEX) << bad;
    EXPECT_EQ(SafeArrayGetElement(a, &bad, &value), DISP_E_BADINDEX) << bad;
  }
  int32_t index = 3;
  int32_t value = 0;
  EXPECT_EQ(SafeArrayGetElement(a, &index, &value), S_OK);
  EXPECT_EQ(value, 30);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, EmptyArrayHasUpperBoundBelowLower) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 0);
  ASSERT_NE(a, nullptr);
  int32_t high = 0;
  EXPECT_EQ(SafeArrayGetUBound(a, 1, &high), S_OK);
  // With no elements the upper bound is 0 + 0 - 1 = -1, so a loop from lower to upper bound runs
  // zero times.
  EXPECT_EQ(high, -1);
  SafeArrayDestroy(a);
  // Each bound gives the element count first and then the lower bound. Arrays of two dimensions,
  // and VT_NULL as an element type, are refused with a null result.
  const SAFEARRAYBOUND twoDims[2] = {{2, 0}, {2, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_I4, 2, twoDims), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_NULL, 0, 1), nullptr);
}

TEST(SafeArray, StringElementsAreCopiedInAndOut) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 2);
  BSTR text = platform::toBstr("first");
  int32_t i = 0;
  // A string element is passed as the BSTR itself, not by its address as the integers above are.
  // Reading does take an address, since a new string is handed back.
  ASSERT_EQ(SafeArrayPutElement(a, &i, text), S_OK);
  SysFreeString(text);  // the array holds its own copy
  BSTR out = nullptr;
  // The string read is another copy, which the caller frees.
  ASSERT_EQ(SafeArrayGetElement(a, &i, &out), S_OK);
  EXPECT_EQ(platform::fromBstr(out), "first");
  SysFreeString(out);
  BSTR replaced = platform::toBstr("second");
  ASSERT_EQ(SafeArrayPutElement(a, &i, replaced), S_OK);  // frees the element it replaces
  SysFreeString(replaced);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
  // The original goes before the copy is read, so the copy must hold strings of its own.
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  ASSERT_EQ(SafeArrayGetElement(copy, &i, &out), S_OK);
  EXPECT_EQ(platform::fromBstr(out), "second");
  SysFreeString(out);
  SafeArrayDestroy(copy);
}

TEST(SafeArray, VariantArraysInsideVariantsAreOwned) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  VARIANT element = makeText("x");
  int32_t i = 1;
  ASSERT_EQ(SafeArrayPutElement(a, &i, &element), S_OK);
  // The array has taken a full copy of the element, so the test's own string is freed at once.
  VariantClear(&element);
  VARIANT holder;
  VariantInit(&holder);
  holder.vt = VT_ARRAY | VT_VARIANT;
  // From here holder owns the array, and clearing holder destroys it. Destroying a as well would
  // free it twice.
  holder.parray = a;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &holder), S_OK);
  // Copying the variant copies the array too, with its elements, so holder and copy are cleared
  // independently below.
  EXPECT_NE(copy.parray, a);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(copy.parray, &vt), S_OK);
  EXPECT_EQ(vt, VT_VARIANT);
  VARIANT got;
  VariantInit(&got);
  ASSERT_EQ(SafeArrayGetElement(copy.parray, &i, &got), S_OK);
  EXPECT_EQ(platform::fromBstr(got.bstrVal), "x");
  VariantClear(&got);
  EXPECT_EQ(VariantClear(&holder), S_OK);
  EXPECT_EQ(VariantClear(&copy), S_OK);
}

TEST(SafeArray, LockedArraysAreNotDestroyed) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_I2, 0, 4);
  void* data = nullptr;
  // Access locks the array and gives a direct pointer to its elements, valid until the matching
  // unaccess call.
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  static_cast<int16_t*>(data)[2] = 5;
  // The refusal must leave the array whole: the value written through the pointer is still read
  // back below.
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  // The single lock is already gone, so a second unlock is an error and the count does not fall
  // below zero.
  EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);
  int32_t i = 2;
  int16_t value = 0;
  EXPECT_EQ(SafeArrayGetElement(a, &i, &value), S_OK);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

}  // namespace
