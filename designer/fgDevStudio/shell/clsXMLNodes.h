#pragma once
// The ordered child elements of a clipboard document element.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class clsXMLNode;

class clsXMLNodes {
 public:
  using Node = std::shared_ptr<clsXMLNode>;

  // Makes a node with these values and appends it.
  Node Add(std::u16string sName, std::u16string sValue, int32_t NodeType);
  // Positions count from 1; none outside the list.
  Node Item(int32_t index) const;
  int32_t Count() const { return static_cast<int32_t>(nodes_.size()); }
  void Remove(int32_t index);
  Node Front() const { return nodes_.empty() ? nullptr : nodes_.front(); }
  Node Back() const { return nodes_.empty() ? nullptr : nodes_.back(); }

  // The nodes in order.
  std::vector<Node>::const_iterator begin() const { return nodes_.begin(); }
  std::vector<Node>::const_iterator end() const { return nodes_.end(); }

 private:
  friend class clsXMLNode;
  std::vector<Node> nodes_;
};
