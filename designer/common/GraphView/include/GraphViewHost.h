#pragma once
// What a container in the same process does with a graph view control it created: give it its
// site, initialise or read and write its persisted properties, embed its window, tell it that
// it is shown or resized and that an ambient property changed.
#include "GraphView.h"
#include "IGraphPropertyBag.h"
#include "IGraphViewSite.h"

class QWidget;

extern "C" {
void fgGraphViewSetSite(GraphView* control, IGraphViewSite* site);
void fgGraphViewInitProperties(GraphView* control);
void fgGraphViewReadProperties(GraphView* control, IGraphPropertyBag* bag);
void fgGraphViewWriteProperties(GraphView* control, IGraphPropertyBag* bag);
QWidget* fgGraphViewWindow(GraphView* control);
void fgGraphViewShown(GraphView* control);
// An ambient property of the container changed (by its name).
void fgGraphViewAmbientChanged(GraphView* control, const char* name);
}
