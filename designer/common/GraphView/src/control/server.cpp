// The control library's entry points and class table.
#include "control.h"
#include "objects.h"
#include "GraphViewHost.h"
#include "platform/module.h"
#include "typelib.h"

FG_COM_SERVER_MODULE()

namespace {

// The last field is the function that hands out the class object. Only GraphView and EdgeArrow
// have one; the other rows name their class with a null there. Nodes and edges, for instance, are
// made from a control by makeNodes and makeEdges instead.
const platform::ServerClass kClasses[] = {
    {&CLSID_GraphView, "GraphViewLib.GraphView", "GraphViewLib.GraphView", nullptr, "Apartment", true,
     graphview::graphViewClassObject},
    {&CLSID_EdgeArrow, "GraphViewLib.EdgeArrow", "GraphViewLib.EdgeArrow", nullptr, "Apartment", true,
     graphview::edgeArrowClassObject},
    {&CLSID_GraphNode, "GraphViewLib.GraphNode", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_GraphEdge, "GraphViewLib.GraphEdge", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_Nodes, "GraphViewLib.Nodes", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_Edges, "GraphViewLib.Edges", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_IAmEditable, "GraphViewLib.IAmEditable", nullptr, nullptr, "Apartment", true, nullptr},
};

}  // namespace

// Needs kClasses complete above it, and ties the class table to the type library defined in
// typelib.cpp.
FG_COM_SERVER_ENTRY_POINTS(kClasses, graphview::kGraphViewLib)

extern "C" {

// Like the functions below, this has C linkage and default visibility so that a host can find it
// by its plain name. The cast is unchecked: control must be a non-null object of this library's
// own CGraphView class.
__attribute__((visibility("default"))) void fgGraphViewSetSite(GraphView* control, IGraphViewSite* site) {
  static_cast<graphview::CGraphView*>(control)->setSite(site);
}
__attribute__((visibility("default"))) void fgGraphViewInitProperties(GraphView* control) {
  static_cast<graphview::CGraphView*>(control)->initProperties();
}
// The bag is dereferenced at once here and in fgGraphViewWriteProperties, so it must not be null.
__attribute__((visibility("default"))) void fgGraphViewReadProperties(GraphView* control, IGraphPropertyBag* bag) {
  static_cast<graphview::CGraphView*>(control)->readProperties(*bag);
}
__attribute__((visibility("default"))) void fgGraphViewWriteProperties(GraphView* control, IGraphPropertyBag* bag) {
  static_cast<graphview::CGraphView*>(control)->writeProperties(*bag);
}
__attribute__((visibility("default"))) QWidget* fgGraphViewWindow(GraphView* control) {
  return static_cast<graphview::CGraphView*>(control)->window();
}
__attribute__((visibility("default"))) void fgGraphViewShown(GraphView* control) {
  static_cast<graphview::CGraphView*>(control)->show();
}
__attribute__((visibility("default"))) void fgGraphViewAmbientChanged(GraphView* control, const char* name) {
  // A null name is passed on as an empty string.
  static_cast<graphview::CGraphView*>(control)->ambientChanged(name != nullptr ? name : "");
}

}
