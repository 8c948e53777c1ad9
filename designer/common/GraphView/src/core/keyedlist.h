#pragma once
// The ordered, keyed collections of nodes and edges.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace graphview {

// Insertion order; keys compare without regard to letter case.
template <class T>
class KeyedList {
 public:
  size_t size() const { return items_.size(); }
  const std::vector<std::pair<std::string, std::shared_ptr<T>>>& items() const { return items_; }
  std::shared_ptr<T> find(const std::string& key) const;
  // Error 457 when the key is taken.
  void add(const std::string& key, std::shared_ptr<T> item);
  // Error 5 when the key is missing.
  std::shared_ptr<T> remove(const std::string& key);
  void clear() {
    items_.clear();
    byKey_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::shared_ptr<T>>> items_;
  std::unordered_map<std::string, std::shared_ptr<T>> byKey_;  // by the key in lower case
};

std::string lowerKey(const std::string& key);
std::string edgeKey(const std::string& from, const std::string& to);

}  // namespace graphview
