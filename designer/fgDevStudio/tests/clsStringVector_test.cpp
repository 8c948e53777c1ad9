/*
 * Runs the string list against the real utility server, so each call passes through COM to the
 * vector that the list holds. The fixture registers the server first and then creates the list.
 * The tests change it through its methods and compare all its texts, or take the vector itself to
 * see which elements are shared. Positions count from 1, and a refused call arrives as a
 * std::runtime_error whose text is checked.
 */
#include "shell/clsStringVector.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/com/bstr.h"
#include "platform/com/clienttest.h"
#include "shell/clsString.h"

namespace {

using platform::ComPtr;
using Texts = std::vector<std::string>;

// The list over the real utility server, registered in a registry of the test's own.
class StringVector : public platform::comtest::InprocServerTest {
 protected:
  StringVector() : InprocServerTest(FG_AUTOUTILITY_SERVER, "fg_stringvector") {}
  void SetUp() override {
    InprocServerTest::SetUp();
    // The list needs the server's objects, so it is created only after the base class has done its
    // set-up.
    list = std::make_unique<clsStringVector>();
  }
  // Lets go of both lists, and with them their references to the server's objects. A test that
  // keeps another list should release it here too.
  void releaseObjects() override {
    list.reset();
    other.reset();
  }
  void fill(const Texts& texts) {
    for (const std::string& text : texts) list->PushBack(text);
  }
  // The failure's text, which the server gives.
  template <class Call>
  std::string failure(Call call) {
    // Calls that throw nothing record a failure and yield an empty text. An exception of another
    // type is not caught here and fails the test through the framework.
    try {
      call();
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    ADD_FAILURE() << "no failure";
    return {};
  }

  std::unique_ptr<clsStringVector> list, other;
};

TEST_F(StringVector, FrontBackAtAndReverse) {
  fill({"a", "b", "c"});
  EXPECT_EQ(list->Size(), 3);
  EXPECT_EQ(list->Front(), "a");
  EXPECT_EQ(list->Back(), "c");
  EXPECT_EQ(list->At(2), "b");
  EXPECT_EQ(list->Item(3), "c");
  EXPECT_FALSE(list->IsEmpty());
  EXPECT_EQ(list->MaxSize(), 1073741823);

  // Holds a reference of its own, so the old vector outlives its replacement by Reverse and can
  // still be asked for its size.
  ComPtr<IObjectVector> before = list->vector();
  list->Reverse();
  EXPECT_EQ(list->Front(), "c");
  EXPECT_EQ(list->Texts(), (Texts{"c", "b", "a"}));
  // The vector taken before is no longer the list's: it keeps the old order.
  EXPECT_NE(before.get(), list->vector().get());
  int32_t size = 0;
  ASSERT_EQ(before->get_Size(&size), S_OK);
  EXPECT_EQ(size, 3);
}

TEST_F(StringVector, PopsOnAnEmptyListDoNothing) {
  list->PopFront();
  list->PopBack();
  EXPECT_TRUE(list->IsEmpty());
  fill({"a", "b", "c"});
  list->PopFront();
  list->PopBack();
  EXPECT_EQ(list->Texts(), Texts{"b"});
  list->PushFront("z");
  EXPECT_EQ(list->Texts(), (Texts{"z", "b"}));
  list->Clear();
  EXPECT_EQ(list->Size(), 0);
}

TEST_F(StringVector, InsertRemoveMoveAndSwap) {
  fill({"a", "b", "c", "d", "e"});
  list->Insert("x", 2, 2);
  EXPECT_EQ(list->Texts(), (Texts{"a", "x", "x", "b", "c", "d", "e"}));
  list->Insert("end", 8, 1);  // one past the end appends
  EXPECT_EQ(list->Back(), "end");
  // Takes out positions 2 and 3, the two copies of "x", and leaves "b", which stood at 4.
  list->Remove(2, 4);  // up to, not including, position 4
  EXPECT_EQ(list->Texts(), (Texts{"a", "b", "c", "d", "e", "end"}));
  list->Remove(6, 0);  // a last index below 1 removes the first alone
  EXPECT_EQ(list->Texts(), (Texts{"a", "b", "c", "d", "e"}));
  // The target is the position the item has afterwards: "a" ends up fourth, and "b", "c" and "d"
  // each move one place forward.
  list->MoveItem(1, 4);
  EXPECT_EQ(list->Texts(), (Texts{"b", "c", "d", "a", "e"}));
  list->MoveItem(3, 3);
  list->SwapItems(1, 5);
  EXPECT_EQ(list->Texts(), (Texts{"e", "c", "d", "a", "b"}));
}

TEST_F(StringVector, InsertedCopiesAreTextsOfTheirOwn) {
  list->Insert("same", 1, 2);
  ComPtr<IUnknown> first, second;
  ASSERT_EQ(list->vector()->Item(1, first.put()), S_OK);
  // Two separate objects mean that changing one copy cannot change the other. Copy, tested next,
  // does the opposite and shares the objects.
  ASSERT_EQ(list->vector()->Item(2, second.put()), S_OK);
  EXPECT_NE(first.get(), second.get());
}

TEST_F(StringVector, CopySharesTheElementsAndCopyArrayReplacesTheTexts) {
  fill({"keep me not"});
  other = std::make_unique<clsStringVector>();
  other->PushBack("p");
  other->PushBack("q");
  list->Copy(*other);
  EXPECT_EQ(list->Texts(), (Texts{"p", "q"}));
  ComPtr<IUnknown> mine, theirs;
  ASSERT_EQ(list->vector()->Item(1, mine.put()), S_OK);
  ASSERT_EQ(other->vector()->Item(1, theirs.put()), S_OK);
  EXPECT_EQ(mine.get(), theirs.get());

  list->CopyArray({"DSN1", "", "DSN3"});
  EXPECT_EQ(list->Texts(), (Texts{"DSN1", "", "DSN3"}));
}

TEST_F(StringVector, ReserveAndResize) {
  list->Reserve(20);
  EXPECT_GE(list->Capacity(), 20);
  fill({"a", "b", "c"});
  list->Resize(2);
  EXPECT_EQ(list->Texts(), (Texts{"a", "b"}));
  // Growing adds places without a text: the size is 4, but reading position 4 or the back fails
  // instead of giving an empty string.
  list->Resize(4);
  EXPECT_EQ(list->Size(), 4);
  EXPECT_EQ(failure([&] { list->Item(4); }), "The list holds no text at position 4");
  EXPECT_EQ(failure([&] { list->Back(); }), "The list holds no text at its back");
}

TEST_F(StringVector, PositionsOutsideTheListAndBadSizesFail) {
  EXPECT_EQ(failure([&] { list->Front(); }), "The list holds no text at its front");
  fill({"a", "b"});
  // The list has two texts. Insert accepts position 3, one past the end, but not 4, and refuses
  // position 0 even for no copies. Remove(1, 3) fails because the excluded end must itself be a
  // position in the list.
  const std::function<void()> refused[] = {
      [&] { list->At(0); },           [&] { list->Item(3); },          [&] { list->Remove(3, 0); },
      [&] { list->Remove(1, 3); },    [&] { list->MoveItem(1, 3); },   [&] { list->SwapItems(0, 1); },
      [&] { list->Insert("x", 4, 1); }, [&] { list->Insert("x", 0, 0); }, [&] { list->Reserve(-1); },
      [&] { list->Resize(-1); },
  };
  for (size_t i = 0; i < std::size(refused); ++i) {
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(failure(refused[i]).rfind("CCOLogicException: ", 0), 0u) << "call " << i;
  }
  // A refused call must leave the list as it was, with nothing half done.
  EXPECT_EQ(list->Texts(), (Texts{"a", "b"}));
}

TEST_F(StringVector, EnumeratesItsElementsWhoseDefaultValueIsTheText) {
  fill({"first", "second"});
  ComPtr<IUnknown> enumerator = list->NewEnum();
  ASSERT_TRUE(enumerator);
  const auto elements = platform::comtest::elementsOf<IDispatch>(enumerator.get(), IID_IDispatch);
  ASSERT_EQ(elements.size(), 2u);
  platform::comtest::LateResult value;
  // The text is fetched by name from the second element, and below by DISPID_VALUE alone from the
  // first, which is how a caller gets an object's default value.
  platform::comtest::Late(elements[1].get(), true).get(value, "Value", DISPID_VALUE);
  ASSERT_EQ(value.hr, S_OK);
  ASSERT_EQ(value.value.get().vt, VT_BSTR);
  EXPECT_EQ(platform::fromBstr(value.value.get().bstrVal), "second");
  VARIANT byDefault;
  VariantInit(&byDefault);
  ASSERT_EQ(platform::comtest::invoke(elements[0].get(), DISPID_VALUE, DISPATCH_PROPERTYGET, {}, &byDefault), S_OK);
  ASSERT_EQ(byDefault.vt, VT_BSTR);
  EXPECT_EQ(platform::fromBstr(byDefault.bstrVal), "first");
  // The result owns its string, which is freed here once it has been compared.
  VariantClear(&byDefault);
}

}  // namespace
