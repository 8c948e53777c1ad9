/*
 * Wraps an object vector so that callers deal in std::string. Writing methods wrap a text in a new
 * clsString; reading ones fetch the element and unwrap it through textOf. Nearly every call to the
 * vector passes through check, which hands a result to comcheck under this class's name. The list
 * keeps no count or copy of its own, so each answer comes from the vector.
 */
#include "shell/clsStringVector.h"

#include <stdexcept>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "shell/ComCheck.h"
#include "shell/clsString.h"

namespace {

void check(HRESULT result) { comcheck::Check(result, "clsStringVector"); }

platform::ComPtr<IObjectVector> newVector() {
  platform::ComPtr<IObjectVector> vector;
  check(CoCreateInstance(CLSID_ObjectVector, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectVector,
                         reinterpret_cast<void**>(vector.put())));
  return vector;
}

// A new element with the caller's reference.
platform::ComPtr<IUnknown> newElement(const std::string& text) {
  // put() receives the reference that Create returns, so none is added here and the ComPtr
  // releases it.
  platform::ComPtr<IUnknown> element;
  *element.put() = static_cast<IclsString*>(clsString::Create(text));
  return element;
}

std::string textOf(IUnknown* element, const char* where) {
  // A place added by Resize has no element; where completes the message, as in "at position 3".
  if (element == nullptr) throw std::runtime_error(std::string("The list holds no text ") + where);
  platform::ComPtr<IclsString> text;
  check(element->QueryInterface(IID_IclsString, reinterpret_cast<void**>(text.put())));
  BSTR value = nullptr;
  check(text->get_Value(&value));
  std::string result = platform::fromBstr(value);
  // The getter's string belongs to the caller and is freed once copied.
  SysFreeString(value);
  return result;
}

}  // namespace

clsStringVector::clsStringVector() : vector_(newVector()) {}

int32_t clsStringVector::Size() const {
  int32_t size = 0;
  check(vector_->get_Size(&size));
  return size;
}

std::string clsStringVector::Front() const {
  platform::ComPtr<IUnknown> element;
  check(vector_->get_Front(element.put()));
  return textOf(element.get(), "at its front");
}

std::string clsStringVector::Back() const {
  platform::ComPtr<IUnknown> element;
  check(vector_->get_Back(element.put()));
  return textOf(element.get(), "at its back");
}

int32_t clsStringVector::Capacity() const {
  int32_t capacity = 0;
  check(vector_->get_Capacity(&capacity));
  return capacity;
}

int32_t clsStringVector::MaxSize() const {
  int32_t maxSize = 0;
  check(vector_->get_MaxSize(&maxSize));
  return maxSize;
}

bool clsStringVector::IsEmpty() const {
  VARIANT_BOOL empty = VARIANT_FALSE;
  check(vector_->get_Empty(&empty));
  return empty != VARIANT_FALSE;
}

platform::ComPtr<IUnknown> clsStringVector::NewEnum() const {
  platform::ComPtr<IUnknown> enumerator;
  check(vector_->get__NewEnum(enumerator.put()));
  return enumerator;
}

void clsStringVector::PushBack(const std::string& text) { check(vector_->PushBack(newElement(text).get())); }

// Inserts one element before position 1, which is also one past the end of an empty list.
void clsStringVector::PushFront(const std::string& text) { check(vector_->Insert(newElement(text).get(), 1, 1)); }

void clsStringVector::PopBack() { check(vector_->PopBack()); }

void clsStringVector::PopFront() {
  // An empty list is left alone here, whereas PopBack leaves that case to the vector. The 0 as
  // last index removes the first element only.
  if (Size() > 0) check(vector_->Erase(1, 0));
}

void clsStringVector::Clear() { check(vector_->Clear()); }

void clsStringVector::Remove(int32_t firstIndex, int32_t lastIndex) { check(vector_->Erase(firstIndex, lastIndex)); }

std::string clsStringVector::Item(int32_t index) const {
  platform::ComPtr<IUnknown> element;
  check(vector_->Item(index, element.put()));
  return textOf(element.get(), ("at position " + std::to_string(index)).c_str());
}

void clsStringVector::Reserve(int32_t n) { check(vector_->Reserve(n)); }

void clsStringVector::Resize(int32_t n) { check(vector_->Resize(n)); }

void clsStringVector::Copy(const clsStringVector& other) { check(vector_->Copy(other.vector_.get())); }

// The old texts go first, so a failure midway leaves the list with just the texts added until
// then.
void clsStringVector::CopyArray(const std::vector<std::string>& texts) {
  Clear();
  for (const std::string& text : texts) PushBack(text);
}

void clsStringVector::Insert(const std::string& text, int32_t index, int32_t n) {
  // The vector judges the position and the count; each element is a text of its own.
  if (n <= 0) {
    // A single call lets the vector give its own verdict on a count of zero or less, which the
    // loop below would pass over in silence.
    check(vector_->Insert(newElement(text).get(), index, n));
    return;
  }
  // Each round inserts at the same index and pushes the earlier ones back; as the texts are equal,
  // their order does not matter. Separate elements keep a later change to one from showing in the
  // others.
  for (int32_t i = 0; i < n; ++i) check(vector_->Insert(newElement(text).get(), index, 1));
}

void clsStringVector::MoveItem(int32_t currentIndex, int32_t newIndex) {
  check(vector_->MoveItem(currentIndex, newIndex));
}

void clsStringVector::SwapItems(int32_t firstIndex, int32_t secondIndex) {
  check(vector_->SwapItems(firstIndex, secondIndex));
}

void clsStringVector::Reverse() {
  // Fills a second vector from the last position to the first and swaps it in only at the end, so
  // an error on the way leaves the list as it was. The elements themselves are carried over, not
  // copies of their texts.
  platform::ComPtr<IObjectVector> reversed = newVector();
  for (int32_t index = Size(); index >= 1; --index) {
    platform::ComPtr<IUnknown> element;
    check(vector_->Item(index, element.put()));
    check(reversed->PushBack(element.get()));
  }
  vector_ = reversed;
}

std::vector<std::string> clsStringVector::Texts() const {
  std::vector<std::string> texts;
  const int32_t size = Size();
  texts.reserve(static_cast<size_t>(size));
  // Item throws at a place without a text, so one such place fails the whole call.
  for (int32_t index = 1; index <= size; ++index) texts.push_back(Item(index));
  return texts;
}
