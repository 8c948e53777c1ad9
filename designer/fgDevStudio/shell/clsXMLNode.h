#pragma once
// One element of a parsed clipboard document: its tag, the text after its start tag and its
// child elements. A tree of any depth ends without deep recursion.
#include <cstdint>
#include <memory>
#include <string>

#include "shell/clsXMLNodes.h"

class clsXMLNode {
 public:
  // 0 for a node made on its own (the root of a parsed tree), 1 for one made by clsXMLNodes::Add.
  clsXMLNode() = default;
  ~clsXMLNode();
  clsXMLNode(const clsXMLNode&) = delete;
  clsXMLNode& operator=(const clsXMLNode&) = delete;

  int32_t NodeType() const { return nodeType_; }
  void NodeType(int32_t value) { nodeType_ = value; }
  const std::u16string& Name() const { return name_; }
  void Name(std::u16string value) { name_ = std::move(value); }
  const std::u16string& Value() const { return value_; }
  void Value(std::u16string value) { value_ = std::move(value); }
  clsXMLNodes& Nodes() { return nodes_; }
  const clsXMLNodes& Nodes() const { return nodes_; }

 private:
  clsXMLNodes nodes_;
  std::u16string name_;
  std::u16string value_;
  int32_t nodeType_ = 0;
};
