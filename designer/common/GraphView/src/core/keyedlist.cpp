// Keyed lists: insertion order, keys without regard to letter case.
#include "graphcore.h"

#include <algorithm>

namespace graphview {

using namespace platform;

// ---- keyed lists

std::string lowerKey(const std::string& key) {
  // Folds only A to Z, so "Node1" becomes "node1" while accented letters keep their case and stay
  // distinct keys.
  std::string out = key;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The order of the ends counts: A to B and B to A are two keys.
std::string edgeKey(const std::string& from, const std::string& to) { return from + "\t" + to; }

template <class T>
std::shared_ptr<T> KeyedList<T>::find(const std::string& key) const {
  auto found = byKey_.find(lowerKey(key));
  return found == byKey_.end() ? nullptr : found->second;
}

template <class T>
void KeyedList<T>::add(const std::string& key, std::shared_ptr<T> item) {
  // The test comes before either container changes, so a taken key leaves the list as it was.
  const std::string lower = lowerKey(key);
  if (byKey_.count(lower) != 0)
    throw GraphError(kErrKeyInUse, "This key is already associated with an element of this collection");
  // The map takes its copy first because the next line moves item away; items_ keeps the caller's
  // spelling of the key.
  byKey_[lower] = item;
  items_.emplace_back(key, std::move(item));
}

template <class T>
std::shared_ptr<T> KeyedList<T>::remove(const std::string& key) {
  const std::string wanted = lowerKey(key);
  auto found = byKey_.find(wanted);
  if (found == byKey_.end()) throw GraphError(kErrInvalidArgument, "Invalid procedure call or argument");
  std::shared_ptr<T> item = found->second;
  byKey_.erase(found);
  // The vector is searched by pointer, so the spelling of the key no longer matters here.
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->second == item) {
      items_.erase(it);
      break;
    }
  }
  return item;
}

// The member bodies live in this source file, so each item type in use needs its instantiation
// here to link.
template class KeyedList<Node>;
template class KeyedList<Edge>;

}  // namespace graphview
