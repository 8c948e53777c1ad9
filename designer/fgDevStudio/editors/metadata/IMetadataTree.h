#pragma once
// The tree view that the metadata tree is filled into, as the filling sees it: nodes found by
// their keys, each with a text, a picture (1 catalog, 2 schema, 3 table, 4 column) and the
// metadata object it shows.
#include <cstdint>
#include <string>

#include "platform/com/comptr.h"
#include "platform/com/dispatch.h"

class IMetadataTree {
 public:
  virtual ~IMetadataTree() = default;
  // Empties the bound image list and puts the four pictures into it.
  virtual void ResetImages() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void Clear() = 0;
  // Adds a node under the node keyed parentKey, or at the root for an empty parentKey. False,
  // adding nothing, when the key is in the tree already or the parent is not.
  virtual bool Add(const std::string& parentKey, const std::string& key, const std::string& text, int32_t picture,
                   platform::ComPtr<IDispatch> tag) = 0;
};
