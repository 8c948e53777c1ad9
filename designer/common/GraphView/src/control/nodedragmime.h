#pragma once
// The data of a node drag as Qt carries it: each format of the drag's data under its own mime
// type. A format the source promised without a value (an empty one) is asked of the source the
// first time a drop target reads it; what the source gives then is kept.
#include <QMimeData>
#include <QString>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "graphevents.h"

namespace graphview {

// The mime type of a clipboard format number of the drag's data, and the number of such a type.
QString formatMimeType(int16_t format);
bool formatOfMimeType(const QString& mimeType, int16_t& format);

class NodeDragMime final : public QMimeData {
 public:
  explicit NodeDragMime(std::function<std::string(int16_t format)> promised) : promised_(std::move(promised)) {}
  // Every format of data (text also as plain text).
  void setDragData(const DataObject& data);

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  std::function<std::string(int16_t format)> promised_;
  mutable std::set<int16_t> pending_;
};

}  // namespace graphview
