/*
 * Builds one tree node that owns its key and its metadata object reference.
 */
#include "editors/metadata/clsMetadataTreeItem.h"

#include <utility>

clsMetadataTreeItem::clsMetadataTreeItem(std::string key, platform::ComPtr<IDispatch> tag, int32_t picture)
    : QTreeWidgetItem(QTreeWidgetItem::UserType), key_(std::move(key)), tag_(std::move(tag)), picture_(picture) {}
