#pragma once
// The metadata tree filled into a Qt tree view: nodes are clsMetadataTreeItem, found by key; the
// image list is the tree's own list of the four pictures.
#include <QIcon>
#include <QString>
#include <unordered_map>
#include <vector>

#include "editors/metadata/IMetadataTree.h"

class QTreeWidget;
class clsMetadataTreeItem;

class clsMetadataTreeView final : public IMetadataTree {
 public:
  explicit clsMetadataTreeView(QTreeWidget& tree);

  void ResetImages() override;
  void SetVisible(bool visible) override;
  void Clear() override;
  bool Add(const std::string& parentKey, const std::string& key, const std::string& text, int32_t picture,
           platform::ComPtr<IDispatch> tag) override;

  // The node of a key, null when the tree has none.
  static clsMetadataTreeItem* Find(QTreeWidget& tree, const std::string& key);
  // The picture at its 1-based index; a null icon outside the list.
  QIcon Image(int32_t index) const;

 private:
  QTreeWidget& tree_;
  std::vector<QIcon> images_;
  // The nodes added since the last Clear, by key.
  std::unordered_map<std::string, clsMetadataTreeItem*> nodes_;
};
