/*
 * Checks the conversions between VARIANT arrays and vectors in both directions. The element type
 * has to match exactly, the lower bound does not matter, and a source that does not fit empties
 * the target. That is why target vectors here often start with a leftover value that has to
 * vanish.
 */
#include "CommonUtil.h"

#include <gtest/gtest.h>

#include "platform/com/safearray.h"

namespace {

// Builds an array whose indexes start at lower: with lower 1, the values 7, -8 and 9 go to the
// indexes 1, 2 and 3. The caller owns the result. Only VT_I2 and 32-bit integer types fit the
// pointers passed below.
SAFEARRAY* numbers(VARTYPE type, int32_t lower, std::initializer_list<int32_t> values) {
  SAFEARRAY* array = SafeArrayCreateVector(type, lower, static_cast<uint32_t>(values.size()));
  int32_t index = lower;
  for (int32_t value : values) {
    int16_t shortValue = static_cast<int16_t>(value);
    // SafeArrayPutElement reads as many bytes as the array's element type has, so a VT_I2 array
    // needs the address of a 16-bit copy.
    SafeArrayPutElement(array, &index, type == VT_I2 ? static_cast<void*>(&shortValue) : &value);
    ++index;
  }
  return array;
}

TEST(CommonUtilTest, ArraysToVectorsWithAnyLowerBound) {
  for (int32_t lower : {0, 1}) {
    platform::Variant source;
    source->vt = VT_ARRAY | VT_I4;
    source->parray = numbers(VT_I4, lower, {7, -8, 9});
    std::vector<int32_t> longs{42};
    CommonUtil::VariantToVector(source.get(), longs);
    EXPECT_EQ(longs, (std::vector<int32_t>{7, -8, 9})) << lower;
    std::vector<std::string> texts{"old"};
    CommonUtil::VariantToVector(source.get(), texts);
    EXPECT_TRUE(texts.empty()) << "numbers are no texts";
    // 7, -8 and 9 would fit into 16 bits, but VT_I4 elements are not converted.
    std::vector<int16_t> shorts{1};
    CommonUtil::VariantToVector(source.get(), shorts);
    EXPECT_TRUE(shorts.empty());
  }
  platform::Variant notArray;
  notArray->vt = VT_I4;
  notArray->lVal = 3;
  std::vector<int32_t> longs{1};
  CommonUtil::VariantToVector(notArray.get(), longs);
  EXPECT_TRUE(longs.empty());
}

TEST(CommonUtilTest, TextsGoBothWays) {
  platform::Variant target;
  // The third text is five bytes of UTF-8, two for each accented letter and one for the t, and has
  // to become three UTF-16 units.
  CommonUtil::VectorToVariant(std::vector<std::string>{"a", "", "\xc3\xa9t\xc3\xa9"}, target.get());
  ASSERT_EQ(target->vt, VT_ARRAY | VT_BSTR);
  BSTR* elements = static_cast<BSTR*>(target->parray->pvData);
  ASSERT_NE(elements[1], nullptr) << "an empty text is an empty, non-null string";
  EXPECT_EQ(SysStringLen(elements[1]), 0u);
  EXPECT_EQ(std::u16string(platform::bstrView(elements[2])), u"\u00e9t\u00e9");
  // Freed by hand, because the array loses track of the string once its slot is null.
  SysFreeString(elements[0]);
  elements[0] = nullptr;
  std::vector<std::string> back;
  CommonUtil::VariantToVector(target.get(), back);
  EXPECT_EQ(back, (std::vector<std::string>{"", "", "\xc3\xa9t\xc3\xa9"})) << "a null element is empty";
}

TEST(CommonUtilTest, NumbersAndEmptyVectors) {
  platform::Variant target;
  CommonUtil::VectorToVariant(std::vector<int16_t>{}, target.get());
  EXPECT_EQ(target->vt, VT_ARRAY | VT_I2) << "an empty vector gives an empty array";
  EXPECT_EQ(target->parray->rgsabound[0].cElements, 0u);
  // The old array is freed before the new one is stored (the leak checker tells otherwise).
  CommonUtil::VectorToVariant(std::vector<int16_t>{-1, 2}, target.get());
  std::vector<int16_t> shorts;
  CommonUtil::VariantToVector(target.get(), shorts);
  EXPECT_EQ(shorts, (std::vector<int16_t>{-1, 2}));
  // Too large for 16 bits, so a narrowing on the way would show. The target also changes from a
  // VT_I2 to a VT_I4 array.
  CommonUtil::VectorToVariant(std::vector<int32_t>{100000}, target.get());
  std::vector<int32_t> longs;
  CommonUtil::VariantToVector(target.get(), longs);
  EXPECT_EQ(longs, std::vector<int32_t>{100000});
  VARIANT byReference;
  VariantInit(&byReference);
  byReference.vt = VT_ARRAY | VT_I4 | VT_BYREF;
  // This points at the array that target holds, so byReference owns nothing and needs no
  // VariantClear. longs still holds 100000, so an empty result proves that it was cleared.
  byReference.pparray = &target->parray;
  CommonUtil::VariantToVector(byReference, longs);
  EXPECT_TRUE(longs.empty()) << "a by-reference array does not count";
}

}  // namespace
