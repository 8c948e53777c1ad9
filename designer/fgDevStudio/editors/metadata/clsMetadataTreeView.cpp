/*
 * Keeps the nodes of a Qt tree in step with a map from key to node. Add resolves the parent
 * through that map, creates the node with its picture and hands it to the tree, which owns it; the
 * map holds bare pointers, so both have to be emptied together. ResetImages has to run before Add,
 * or the nodes get null icons.
 */
#include "editors/metadata/clsMetadataTreeView.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "editors/metadata/clsMetadataTreeItem.h"
#include "resources/designerIcons.h"

namespace {

constexpr int32_t kPictureSize = 16;
// The tree's pictures in their order: catalog, schema, table, column.
constexpr int32_t kPictures[] = {designerIcons::kCatalog, designerIcons::kSchema, designerIcons::kTable,
                                 designerIcons::kColumn};

}  // namespace

clsMetadataTreeView::clsMetadataTreeView(QTreeWidget& tree) : tree_(tree) {}

void clsMetadataTreeView::ResetImages() {
  images_.clear();
  for (const int32_t id : kPictures) images_.emplace_back(designerIcons::Draw(id, kPictureSize));
}

QIcon clsMetadataTreeView::Image(int32_t index) const {
  // Index 1 gives images_[0] and index 4 images_[3]; 0 and 5 give a null icon.
  if (index < 1 || index > static_cast<int32_t>(images_.size())) return {};
  return images_[static_cast<size_t>(index - 1)];
}

void clsMetadataTreeView::SetVisible(bool visible) { tree_.setVisible(visible); }

// The map goes first: its pointers would dangle once the tree deletes its nodes.
void clsMetadataTreeView::Clear() {
  nodes_.clear();
  tree_.clear();
}

clsMetadataTreeItem* clsMetadataTreeView::Find(QTreeWidget& tree, const std::string& key) {
  for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
    // Nodes of another class are skipped.
    auto* node = dynamic_cast<clsMetadataTreeItem*>(*it);
    if (node != nullptr && node->Key() == key) return node;
  }
  return nullptr;
}

bool clsMetadataTreeView::Add(const std::string& parentKey, const std::string& key, const std::string& text,
                              int32_t picture, platform::ComPtr<IDispatch> tag) {
  if (nodes_.count(key) != 0) return false;
  clsMetadataTreeItem* parent = nullptr;
  if (!parentKey.empty()) {
    const auto found = nodes_.find(parentKey);
    if (found == nodes_.end()) return false;
    parent = found->second;
  }
  auto* node = new clsMetadataTreeItem(key, std::move(tag), picture);
  nodes_.emplace(key, node);
  node->setText(0, QString::fromStdString(text));
  node->setIcon(0, Image(picture));
  if (parent != nullptr) {
    parent->addChild(node);
  } else {
    tree_.addTopLevelItem(node);
  }
  return true;
}
