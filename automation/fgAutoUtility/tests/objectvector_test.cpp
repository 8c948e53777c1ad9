// ObjectVector: every index rule with its refusal line, the references it holds and gives back,
// its growth, copying (onto itself too), moves, snapshots; interface arguments late-bound. And
// the constant version facts.
#include <functional>
#include <string>
#include <vector>

#include "UtilityTestSupport.h"

namespace fgautoutility {
namespace {

// Checks a COM vector of object pointers with positions counted from 1, by its contents, its
// refusals and the reference counts of what it holds. The fixture owns one vector and four
// objects, a to d; fill pushes them by letter and contents reads the vector back as a word, so a
// test can compare "bbba" with what it expects. Each entry holds one reference, so an object's
// count equals its number of entries plus what the test itself holds. Item and get_Front hand out
// a counted reference that the caller gives back.
class ObjectVectorTest : public UtilityServerTest {
 protected:
  void SetUp() override {
    UtilityServerTest::SetUp();
    vector = newVector();
    ASSERT_TRUE(vector);
  }
  void releaseObjects() override { vector.reset(); }
  static ComPtr<IObjectVector> newVector() { return create<IObjectVector>(CLSID_ObjectVector, IID_IObjectVector); }

  int32_t size() {
    // No vector has size -1, so an unwritten result cannot pass for a real one.
    int32_t n = -1;
    EXPECT_EQ(vector->get_Size(&n), S_OK);
    return n;
  }
  int32_t capacity() {
    int32_t n = -1;
    EXPECT_EQ(vector->get_Capacity(&n), S_OK);
    return n;
  }
  // Gives the reference back at once and returns a borrowed pointer, good for comparing identity
  // while the vector still holds the entry. This keeps contents from disturbing the counts that
  // tests check.
  IUnknown* at(int32_t index) {
    IUnknown* item = nullptr;
    EXPECT_EQ(vector->Item(index, &item), S_OK) << index;
    if (item != nullptr) item->Release();
    return item;
  }
  // The entries by name: "a" for objects[0] and so on, "-" for a null entry.
  std::string contents() {
    std::string out;
    // Positions run from 1 to size inclusive. An object that is not one of the four also reads as
    // "-".
    for (int32_t i = 1; i <= size(); ++i) {
      IUnknown* item = at(i);
      char name = '-';
      for (size_t k = 0; k < 4; ++k)
        if (item == static_cast<IUnknown*>(&objects[k])) name = static_cast<char>('a' + k);
      out += name;
    }
    return out;
  }
  void fill(const std::string& names) {
    // The letter is the index: 'c' - 'a' is 2, so only a to d are valid.
    for (char c : names) ASSERT_EQ(vector->PushBack(&objects[c - 'a']), S_OK);
  }
  // The refusal's error text names the line.
  static void expectRefused(HRESULT hr, int line) {
    EXPECT_EQ(hr, E_FAIL) << line;
    // Read directly after the refused call, before another COM call can replace the thread's error
    // object.
    const ErrorRecord error = takeError();
    EXPECT_EQ(error.description, "CCOLogicException: ObjectVector line: " + std::to_string(line) + ".");
    EXPECT_EQ(error.guid, IID_IObjectVector);
  }

  TestObject objects[4];
  ComPtr<IObjectVector> vector;
};

TEST_F(ObjectVectorTest, RefusalsChangeNothing) {
  fill("abcd");
  IUnknown* item = nullptr;
  // With four entries, 5 is the first bad position for Item, while Insert accepts 5 as the place
  // after the end and refuses 6. Pairs such as SwapItems 0,1 and 2,5 make a different argument
  // fail each time, which the line number tells apart.
  const struct {
    const char* what;
    std::function<HRESULT()> call;
    int line;
  } cases[] = {
      {"Item 0", [&] { return vector->Item(0, &item); }, 80},
      {"Item size+1", [&] { return vector->Item(5, &item); }, 80},
      {"At 0", [&] { return vector->At(0, &item); }, 80},
      {"PushBack null", [&] { return vector->PushBack(nullptr); }, 109},
      {"Resize -1", [&] { return vector->Resize(-1); }, 138},
      {"Reserve -1", [&] { return vector->Reserve(-1); }, 157},
      {"SwapItems 0,1", [&] { return vector->SwapItems(0, 1); }, 214},
      {"SwapItems 2,5", [&] { return vector->SwapItems(2, 5); }, 215},
      {"Erase 5", [&] { return vector->Erase(5, -1); }, 230},
      {"Erase 1,5", [&] { return vector->Erase(1, 5); }, 233},
      {"Insert size+2", [&] { return vector->Insert(&objects[0], 6, 1); }, 253},
      {"Insert 0", [&] { return vector->Insert(&objects[0], 0, 1); }, 253},
      {"Insert null", [&] { return vector->Insert(nullptr, 1, 1); }, 254},
      {"Insert n<0", [&] { return vector->Insert(&objects[0], 1, -1); }, 255},
      {"Copy null", [&] { return vector->Copy(nullptr); }, 273},
      {"MoveItem 0,1", [&] { return vector->MoveItem(0, 1); }, 293},
      {"MoveItem 1,5", [&] { return vector->MoveItem(1, 5); }, 294},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefused(c.call(), c.line);
    // A refused read leaves the caller's pointer null, and the contents are compared after each
    // case so that a partial change is pinned to its cause.
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(contents(), "abcd");
  }
  // One reference each, from fill: the refused Insert calls that were given the first object kept
  // none.
  for (const TestObject& object : objects) EXPECT_EQ(object.refs(), 1u);
}

TEST_F(ObjectVectorTest, ReferencesHeldAndGivenBack) {
  IUnknown* item = nullptr;
  fill("a");
  ASSERT_EQ(vector->Item(1, &item), S_OK);
  EXPECT_EQ(item, &objects[0]);
  // One reference for the entry and one for the caller of Item.
  EXPECT_EQ(objects[0].refs(), 2u);
  item->Release();
  // The arguments are object, position and count: three entries of b go in before position 1, each
  // with its own reference, turning "a" into "bbba".
  ASSERT_EQ(vector->Insert(&objects[1], 1, 3), S_OK);
  EXPECT_EQ(contents(), "bbba");
  EXPECT_EQ(objects[1].refs(), 3u);
  // Position 5 is one past the four entries, so this appends. The count of 0 in the next call adds
  // nothing.
  ASSERT_EQ(vector->Insert(&objects[2], 5, 1), S_OK);
  ASSERT_EQ(vector->Insert(&objects[2], 2, 0), S_OK);
  EXPECT_EQ(contents(), "bbbac");
  ASSERT_EQ(vector->Erase(1, 3), S_OK);  // [1, 3)
  EXPECT_EQ(contents(), "bac");
  EXPECT_EQ(objects[1].refs(), 1u);
  ASSERT_EQ(vector->Erase(3, 2), S_OK);  // an empty range
  EXPECT_EQ(contents(), "bac");
  ASSERT_EQ(vector->Clear(), S_OK);
  EXPECT_EQ(size(), 0);
  for (const TestObject& object : objects) EXPECT_EQ(object.refs(), 0u);
  // On an empty vector, erasing at position 1 and popping both succeed without effect, whereas
  // position 5 of a full "abcd" is refused.
  EXPECT_EQ(vector->Erase(1, -1), S_OK);
  EXPECT_EQ(vector->PopBack(), S_OK);
  fill("abc");
  // With -1 as the end only the entry at the start position goes: "abc" becomes "bc".
  ASSERT_EQ(vector->Erase(1, -1), S_OK);
  EXPECT_EQ(contents(), "bc");
  ASSERT_EQ(vector->PopBack(), S_OK);
  EXPECT_EQ(contents(), "b");
  EXPECT_EQ(objects[2].refs(), 0u);
  vector.reset();
  EXPECT_EQ(objects[1].refs(), 0u);
}

TEST_F(ObjectVectorTest, ResizeFrontBackAndNullEntries) {
  // Starts as a real pointer, so the null from an empty vector proves that the result was written.
  IUnknown* item = &objects[3];
  ASSERT_EQ(vector->get_Front(&item), S_OK);
  EXPECT_EQ(item, nullptr);
  fill("ab");
  // Growing fills up with null entries, although PushBack and Insert refuse null.
  ASSERT_EQ(vector->Resize(5), S_OK);
  EXPECT_EQ(contents(), "ab---");
  ASSERT_EQ(vector->Item(4, &item), S_OK);
  EXPECT_EQ(item, nullptr);
  ASSERT_EQ(vector->get_Back(&item), S_OK);
  EXPECT_EQ(item, nullptr);
  ASSERT_EQ(vector->get_Front(&item), S_OK);
  EXPECT_EQ(item, &objects[0]);
  item->Release();
  // Shrinking from 5 to 1 drops positions 2 to 5, and with them the only reference to b.
  ASSERT_EQ(vector->Resize(1), S_OK);
  EXPECT_EQ(objects[1].refs(), 0u);
  EXPECT_EQ(contents(), "a");
  VARIANT_BOOL empty = 99;
  ASSERT_EQ(vector->get_Empty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_FALSE);
  int32_t maxSize = 0;
  ASSERT_EQ(vector->get_MaxSize(&maxSize), S_OK);
  // This is 2^30 - 1.
  EXPECT_EQ(maxSize, 1073741823);
}

TEST_F(ObjectVectorTest, Growth) {
  std::vector<int32_t> capacities;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(vector->PushBack(&objects[0]), S_OK);
    capacities.push_back(capacity());
  }
  // The capacity doubles only when the vector is full: the third push raises 2 to 4, the fourth
  // still fits, the fifth raises 4 to 8.
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 4, 8}));
  ComPtr<IObjectVector> other = newVector();
  ASSERT_EQ(other->Reserve(10), S_OK);
  // Reserving less than the present capacity is accepted and does not shrink it.
  ASSERT_EQ(other->Reserve(5), S_OK);
  int32_t n = 0;
  ASSERT_EQ(other->get_Capacity(&n), S_OK);
  EXPECT_EQ(n, 10);
  ASSERT_EQ(vector->Clear(), S_OK);
  // Clear gives back the entries but keeps the storage.
  EXPECT_EQ(capacity(), 8);
}

TEST_F(ObjectVectorTest, SwapAndMove) {
  fill("abcd");
  // The second argument is the position the item has afterwards: a leaves "abcd" and ends up
  // third, giving "bcad".
  ASSERT_EQ(vector->MoveItem(1, 3), S_OK);
  EXPECT_EQ(contents(), "bcad");
  ASSERT_EQ(vector->MoveItem(4, 1), S_OK);
  EXPECT_EQ(contents(), "dbca");
  ASSERT_EQ(vector->MoveItem(2, 2), S_OK);
  ASSERT_EQ(vector->SwapItems(1, 4), S_OK);
  EXPECT_EQ(contents(), "abcd");
  for (const TestObject& object : objects) EXPECT_EQ(object.refs(), 1u);
}

TEST_F(ObjectVectorTest, CopyTakesTheItemsAndKeepsItselfWhenCopiedOntoItself) {
  ComPtr<IObjectVector> source = newVector();
  for (int k = 0; k < 3; ++k) ASSERT_EQ(source->PushBack(&objects[k]), S_OK);
  ASSERT_EQ(source->Resize(4), S_OK);
  fill("d");
  ASSERT_EQ(vector->Copy(source.get()), S_OK);
  EXPECT_EQ(contents(), "abc-");
  EXPECT_EQ(objects[0].refs(), 2u);
  // Copy replaces the former contents, so the reference to d is given back.
  EXPECT_EQ(objects[3].refs(), 0u);
  // Were the vector to empty itself before reading the source, this copy would lose everything;
  // contents and counts have to stay as they are.
  ASSERT_EQ(vector->Copy(vector.get()), S_OK);
  EXPECT_EQ(contents(), "abc-");
  EXPECT_EQ(objects[0].refs(), 2u);
}

TEST_F(ObjectVectorTest, EnumerationIsASnapshot) {
  TestObject plain(false);
  fill("a");
  ASSERT_EQ(vector->PushBack(&plain), S_OK);
  ComPtr<IUnknown> enumerator;
  ASSERT_EQ(vector->get__NewEnum(enumerator.put()), S_OK);
  fill("b");
  ComPtr<IEnumVARIANT> items;
  ASSERT_EQ(enumerator->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(items.put())), S_OK);
  VARIANT got[3];
  // Only two of the three are filled by Next; the initialised third can still be cleared without
  // harm.
  for (VARIANT& v : got) VariantInit(&v);
  ULONG fetched = 0;
  // Three were asked for and two delivered, which Next reports as S_FALSE. The b pushed after the
  // enumerator was made is not among them.
  EXPECT_EQ(items->Next(3, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(got[0].vt, VT_DISPATCH);
  EXPECT_EQ(got[0].pdispVal, static_cast<IDispatch*>(&objects[0]));
  EXPECT_EQ(got[1].vt, VT_DISPATCH);
  // The plain object does not offer IDispatch, so its slot is a dispatch variant holding null
  // rather than an error.
  EXPECT_EQ(got[1].pdispVal, nullptr);
  for (VARIANT& v : got) VariantClear(&v);
  // The enumerator holds references of its own, so it and the vector both have to go before the
  // counts can be 0.
  items.reset();
  enumerator.reset();
  vector.reset();
  EXPECT_EQ(objects[0].refs(), 0u);
  EXPECT_EQ(plain.refs(), 0u);
}

TEST_F(ObjectVectorTest, InterfaceArgumentsLateBound) {
  ComPtr<IObjectVector> source = newVector();
  // PushBack(Item) and Copy(VectorToCopy) through IDispatch::Invoke.
  auto invoke = [](IObjectVector* target, DISPID id, VARIANT argument) {
    DISPPARAMS params = {&argument, nullptr, 1, 0};
    EXCEPINFO exception{};
    const HRESULT hr =
        target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, &exception, nullptr);
    platform::clearExcepInfo(&exception);
    return hr;
  };
  VARIANT object;
  VariantInit(&object);
  object.vt = VT_DISPATCH;
  // The variant borrows the pointer without a reference, so it is reused for the next calls and
  // never cleared.
  object.pdispVal = &objects[0];
  ASSERT_EQ(invoke(source.get(), 4, object), S_OK);
  object.pdispVal = source.get();
  ASSERT_EQ(invoke(vector.get(), 16, object), S_OK);
  EXPECT_EQ(contents(), "a");
  EXPECT_EQ(objects[0].refs(), 2u);
  // An object that is no vector arrives as null and is refused.
  object.pdispVal = &objects[1];
  // A call through Invoke reports the refusal as DISP_E_EXCEPTION, where a direct call returns
  // E_FAIL.
  EXPECT_EQ(invoke(vector.get(), 16, object), DISP_E_EXCEPTION);
  EXPECT_EQ(objects[1].refs(), 0u);
}

TEST_F(ObjectVectorTest, VersionFacts) {
  ComPtr<IFAVersionInfo> version = create<IFAVersionInfo>(CLSID_FAVersionInfo, IID_IFAVersionInfo);
  ASSERT_TRUE(version);
  int32_t parts[4] = {};
  ASSERT_EQ(version->get_MajorVersion(&parts[0]), S_OK);
  ASSERT_EQ(version->get_MinorVersion(&parts[1]), S_OK);
  ASSERT_EQ(version->get_MajorBuild(&parts[2]), S_OK);
  ASSERT_EQ(version->get_MinorBuild(&parts[3]), S_OK);
  EXPECT_EQ(std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
                std::to_string(parts[3]),
            "6.0.506.0");
  BSTR first = nullptr;
  BSTR second = nullptr;
  ASSERT_EQ(version->get_LegalCopyright(&first), S_OK);
  ASSERT_EQ(version->get_LegalCopyright(&second), S_OK);
  // Two calls give two separate strings, so a caller can free one without touching the other.
  EXPECT_NE(first, second);
  EXPECT_EQ(take(first), take(second));
  BSTR name = nullptr;
  ASSERT_EQ(version->get_ProductName(&name), S_OK);
  EXPECT_EQ(take(name), "Fieldgate");
  // Late-bound by name too.
  EXPECT_EQ(platform::comtest::dispIdOf(version.get(), "MajorBuild"), 3);
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(version->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(support.put())), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IFAVersionInfo), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IObjectVector), S_FALSE);
}

}  // namespace
}  // namespace fgautoutility
