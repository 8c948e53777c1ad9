#pragma once
// The automation objects of the control library over the core's items, each class in a file of
// its own (stdfont, edgearrow, graphnode, graphedge, nodes, edges, dataobject), and what they
// share. Every object keeps what it needs alive (the item, or the font and arrow it shares with
// the control) and reaches the control only through its link, failing by the convention once the
// control is gone.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GraphViewLib.h"
#include "graphcore.h"
#include "platform/com/dispatchtable.h"
#include "platform/com/enumvariant.h"
#include "platform/com/objectbase.h"

namespace graphview {

// What the member tables of every object are written with.
using platform::DispMember;
using platform::DispParam;
using platform::dispThunk;
using platform::PARAMFLAG_FIN;
using platform::PARAMFLAG_FOPT;

// Errors of the collections and items as the callers see them: 0x800A0000 plus the number.
HRESULT raiseNumbered(int32_t number, const std::string& description);
// The failure being handled (call inside a catch block) by that convention.
HRESULT currentFailure() noexcept;

template <class Body>
HRESULT guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return currentFailure();
  }
}

// The control of a link, or error 0x80040000 when it has gone.
GraphCore& controlOf(const std::weak_ptr<GraphCore*>& link);

// Arguments: a missing optional one, and a value (or a reference to one) as text or a 32-bit
// number (error 13 when it is neither, overflow when it does not fit).
bool isMissing(const VARIANT& v);
std::string textOf(const VARIANT& argument);
int32_t int32Of(const VARIANT& argument);
// A string result.
HRESULT outText(const std::string& text, BSTR* out);

// The unnamed single parameters of the member tables.
extern const platform::DispParam kBoolParam[1];
extern const platform::DispParam kTextParam[1];
extern const platform::DispParam kDoubleParam[1];
extern const platform::DispParam kSingleParam[1];
extern const platform::DispParam kIntParam[1];
extern const platform::DispParam kVariantParam[1];

HRESULT makeFont(const std::shared_ptr<Font>& font, IDispatch** out);
// Reads the six attributes (and the weight) of any font object by name.
bool readFont(IDispatch* object, Font& font);
HRESULT makeArrow(const std::shared_ptr<ArrowShape>& shape, EdgeArrow** out);
// The one automation object C of an item: the live one, or a new one that the item then names.
template <class C, class I, class Item>
HRESULT wrapItem(const std::shared_ptr<Item>& item, I** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (item == nullptr) return S_OK;
  if (item->wrapper != nullptr) {
    *out = static_cast<C*>(item->wrapper);
    (*out)->AddRef();
    return S_OK;
  }
  platform::ComObject<C>* object = nullptr;
  const HRESULT hr = platform::makeObject<C>(&object, item);
  if (FAILED(hr)) return hr;
  *out = object;
  return S_OK;
}

// A snapshot enumerator of a collection's items as their automation objects.
template <class Item, class I>
HRESULT enumerateItems(const std::vector<std::pair<std::string, std::shared_ptr<Item>>>& items,
                       HRESULT (*wrap)(const std::shared_ptr<Item>&, I**), IUnknown** out) {
  std::vector<VARIANT> objects;
  for (const auto& [key, item] : items) {
    VARIANT v;
    VariantInit(&v);
    I* wrapped = nullptr;
    if (SUCCEEDED(wrap(item, &wrapped))) {
      v.vt = VT_DISPATCH;
      v.pdispVal = wrapped;
    }
    objects.push_back(v);
  }
  return platform::createSnapshotEnum(std::move(objects), out);
}

HRESULT wrapNode(const NodePtr& node, GraphNode** out);
HRESULT wrapEdge(const EdgePtr& edge, GraphEdge** out);
// The core node behind an object of this library, null for anything else.
NodePtr nodeBehind(IUnknown* object);

class CGraphView;
// The control behind an object of this library, null for anything else; no reference is kept.
CGraphView* controlBehind(IUnknown* object);
HRESULT makeNodes(CGraphView* control, Nodes** out);
HRESULT makeEdges(CGraphView* control, Edges** out);

// A drag's data as an automation object over a copy of data; copyBack gives what the host left.
HRESULT makeDataObject(const graphview::DataObject& data, ::DataObject** out);
void copyBack(::DataObject* object, graphview::DataObject& data);

// Creatable classes of the library.
HRESULT edgeArrowClassObject(REFIID iid, void** out);

}  // namespace graphview
