#pragma once
// An ordered list of texts counted from 1, kept in an object vector of the utility server with
// one clsString per text. A position outside the list, Front or Back of an empty list, a
// negative size and a failure of the server throw std::runtime_error with the server's text.
#include <cstdint>
#include <string>
#include <vector>

#include "IObjectVector.h"
#include "platform/com/comptr.h"

class clsStringVector {
 public:
  // Makes the object vector; throws when the utility server cannot make one.
  clsStringVector();
  clsStringVector(const clsStringVector&) = delete;
  clsStringVector& operator=(const clsStringVector&) = delete;

  int32_t Size() const;
  std::string Front() const;
  std::string Back() const;
  std::string At(int32_t index) const { return Item(index); }
  int32_t Capacity() const;
  int32_t MaxSize() const;
  bool IsEmpty() const;
  // An enumerator over the clsString elements, in order.
  platform::ComPtr<IUnknown> NewEnum() const;
  platform::ComPtr<IObjectVector> vector() const { return vector_; }

  void PushBack(const std::string& text);
  void PushFront(const std::string& text);
  void PopBack();
  void PopFront();
  void Clear();
  // Removes the texts from firstIndex up to, not including, lastIndex; a lastIndex below 1
  // removes the text at firstIndex alone.
  void Remove(int32_t firstIndex, int32_t lastIndex);
  std::string Item(int32_t index) const;
  void Reserve(int32_t n);
  // Places added at the end hold no text; reading one throws.
  void Resize(int32_t n);
  // Holds the other list's elements themselves, in its order.
  void Copy(const clsStringVector& other);
  void CopyArray(const std::vector<std::string>& texts);
  // n elements holding text before position index (one past the end appends).
  void Insert(const std::string& text, int32_t index, int32_t n);
  void MoveItem(int32_t currentIndex, int32_t newIndex);
  void SwapItems(int32_t firstIndex, int32_t secondIndex);
  // A vector obtained before through vector() is no longer the list's.
  void Reverse();

  // Every text, in order.
  std::vector<std::string> Texts() const;

 private:
  platform::ComPtr<IObjectVector> vector_;
};
