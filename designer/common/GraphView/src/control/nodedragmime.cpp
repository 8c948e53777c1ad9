#include "nodedragmime.h"

namespace graphview {

namespace {

const QString kFormatPrefix = QStringLiteral("application/x-fieldgate-format-");

}  // namespace

QString formatMimeType(int16_t format) { return kFormatPrefix + QString::number(format); }

bool formatOfMimeType(const QString& mimeType, int16_t& format) {
  if (!mimeType.startsWith(kFormatPrefix)) return false;
  bool ok = false;
  const int number = mimeType.mid(kFormatPrefix.size()).toInt(&ok);
  if (!ok) return false;
  format = static_cast<int16_t>(number);
  return true;
}

void NodeDragMime::setDragData(const DataObject& data) {
  for (const auto& [format, value] : data.data) {
    setData(formatMimeType(format), QByteArray::fromStdString(value));
    if (format == 1) setText(QString::fromStdString(value));
    if (value.empty()) pending_.insert(format);
  }
}

QVariant NodeDragMime::retrieveData(const QString& mimeType, QMetaType type) const {
  int16_t format = 0;
  if (formatOfMimeType(mimeType, format)) {
    // Asked once: the source's answer, even an empty one, is what the format holds from then on.
    if (pending_.erase(format) != 0 && promised_) {
      const std::string value = promised_(format);
      auto* self = const_cast<NodeDragMime*>(this);
      self->setData(mimeType, QByteArray::fromStdString(value));
      if (format == 1) self->setText(QString::fromStdString(value));
    }
  }
  return QMimeData::retrieveData(mimeType, type);
}

}  // namespace graphview
