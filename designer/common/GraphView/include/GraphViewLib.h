#pragma once
// Type library GraphViewLib: the graph view control, its nodes, edges, their collections, the
// arrow head and the events.
#include "DataObject.h"
#include "EdgeArrow.h"
#include "Edges.h"
#include "GraphEdge.h"
#include "GraphNode.h"
#include "GraphView.h"
#include "IAmEditable.h"
#include "IGraphPropertyBag.h"
#include "IGraphViewSite.h"
#include "Nodes.h"
#include "StdFont.h"
#include "platform/com/connectionpoint.h"

inline constexpr GUID LIBID_GraphViewLib = {0xCFF1782E, 0x2B5A, 0x46EE, {0xBF, 0x46, 0x60, 0xDE, 0x00, 0x71, 0x40, 0x17}};

// The control's own errors.
constexpr HRESULT kGraphViewError = static_cast<HRESULT>(0x80040000u);
