#pragma once
// Type library GraphViewLib: the graph view control, its nodes, edges, their collections, the
// arrow head and the events.
#include "DataObject.h"
#include "EdgeArrow.h"
#include "Edges.h"
#include "GraphEdge.h"
#include "GraphNode.h"
#include "GraphView.h"
#include "IGraphPropertyBag.h"
#include "IGraphViewSite.h"
#include "Nodes.h"
#include "StdFont.h"
#include "platform/com/connectionpoint.h"

inline constexpr GUID LIBID_GraphViewLib = {0xCFF1782E, 0x2B5A, 0x46EE, {0xBF, 0x46, 0x60, 0xDE, 0x00, 0x71, 0x40, 0x17}};
inline constexpr CLSID CLSID_IAmEditable = {0xFA2F25DD, 0x7211, 0x45E5, {0x8E, 0x27, 0x0B, 0x63, 0x51, 0xB5, 0x73, 0x9F}};
inline constexpr IID IID_IAmEditable = {0xCE364C4F, 0xA2DF, 0x4A86, {0x8B, 0x9D, 0xAD, 0x46, 0xD6, 0xB6, 0x2A, 0x66}};

// The control's own errors.
constexpr HRESULT kGraphViewError = static_cast<HRESULT>(0x80040000u);
