/*
 * Abstract automation collection in which an edge is addressed by a pair of node strings, not by
 * an index or a single key.
 */
#pragma once
// The graph view control's edges by their two nodes.
#include "GraphEdge.h"

inline constexpr CLSID CLSID_Edges = {0xFE096040, 0xCDEA, 0x4DB7, {0x9D, 0x29, 0xD1, 0xE3, 0x6B, 0xF1, 0x74, 0xA5}};
inline constexpr IID IID_Edges = {0xA6BE7F6F, 0xEACE, 0x44DE, {0xA2, 0x73, 0xC7, 0x70, 0xF1, 0x76, 0x1C, 0x76}};

// A forward declaration is enough, as only pointers to the control appear here.
class GraphView;

class Edges : public IDispatch {
 public:
  virtual HRESULT putref_TheControl(GraphView* control) = 0;
  virtual HRESULT get_TheControl(GraphView** control) = 0;
  virtual HRESULT Add(BSTR fromNode, BSTR toNode, GraphEdge** edge) = 0;
  virtual HRESULT get_Item(BSTR fromNode, BSTR toNode, GraphEdge** edge) = 0;
  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT Remove(BSTR fromNode, BSTR toNode) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT get_NewEnum(IUnknown** enumerator) = 0;
};
