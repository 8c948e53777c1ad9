#pragma once
// A node of a metadata tree view: its key, the qualified name that the editors insert, copy and
// drag, and the metadata object it shows, held as long as the node.
#include <QTreeWidgetItem>
#include <string>

#include "platform/com/comptr.h"
#include "platform/com/dispatch.h"

class clsMetadataTreeItem final : public QTreeWidgetItem {
 public:
  clsMetadataTreeItem(std::string key, platform::ComPtr<IDispatch> tag, int32_t picture);

  const std::string& Key() const { return key_; }
  IDispatch* Tag() const { return tag_.get(); }
  // 1 catalog, 2 schema, 3 table, 4 column.
  int32_t Picture() const { return picture_; }

 private:
  std::string key_;
  platform::ComPtr<IDispatch> tag_;
  int32_t picture_;
};
