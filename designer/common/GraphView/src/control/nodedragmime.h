#pragma once
// A drag's data as the desktop carries it, in the clipboard layer's forms: text as plain text,
// the file list as a URI list, the application's own formats under their registered names, so
// that other programs and other designer windows read what a node drag offers.
#include <QMimeData>

#include "graphevents.h"

namespace graphview {

// Every format of data into mime (a promised format without a value is carried empty).
void putDragData(QMimeData& mime, const DataObject& data);
// The formats a drag from anywhere brings: text, local files, registered formats.
DataObject dragDataOf(const QMimeData* mime);

}  // namespace graphview
