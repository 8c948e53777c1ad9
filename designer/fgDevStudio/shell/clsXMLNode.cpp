#include "shell/clsXMLNode.h"

clsXMLNode::~clsXMLNode() {
  // Children that only this tree holds are taken apart here, one level at a time, so that a deep
  // tree does not end in a deep chain of destructors.
  std::vector<clsXMLNodes::Node> orphans = std::move(nodes_.nodes_);
  while (!orphans.empty()) {
    clsXMLNodes::Node node = std::move(orphans.back());
    orphans.pop_back();
    if (node.use_count() != 1) continue;
    for (clsXMLNodes::Node& child : node->nodes_.nodes_) orphans.push_back(std::move(child));
    node->nodes_.nodes_.clear();
  }
}

clsXMLNodes::Node clsXMLNodes::Add(std::u16string sName, std::u16string sValue, int32_t NodeType) {
  auto node = std::make_shared<clsXMLNode>();
  node->Name(std::move(sName));
  node->Value(std::move(sValue));
  node->NodeType(NodeType);
  nodes_.push_back(node);
  return node;
}

clsXMLNodes::Node clsXMLNodes::Item(int32_t index) const {
  if (index < 1 || index > Count()) return nullptr;
  return nodes_[static_cast<size_t>(index - 1)];
}

void clsXMLNodes::Remove(int32_t index) {
  if (index < 1 || index > Count()) return;
  nodes_.erase(nodes_.begin() + (index - 1));
}
