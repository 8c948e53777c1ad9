#pragma once
// How the server's classes make one another, and the conversions their members share. Each
// maker returns a new object with one reference for the caller (E_OUTOFMEMORY when it cannot be
// made).
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "CComRootObject.h"
#include "platform/com/enumvariant.h"
#include "platform/com/objectbase.h"
#include "platform/com/unknown.h"

class IFADynamo;
class IFADynamoCollection;
class IFADynamoMgr;
class IFAExpression;
class IFAExpressionPart;
class IFALink;
class IFALinkCollection;
class IFAPage;
class IFAPageCollection;
class IFAScriptBlock;
class IFAScriptBlockCollection;
class IFAScriptMgr;
class IFGDynamo;
class IFGLink;
class IFGPage;
class IFGScriptBlock;

HRESULT newFAPageCollection(const CFARootRef& root, IFAPageCollection** out);
HRESULT newFALinkCollection(const CFARootRef& root, IFALinkCollection** out);
HRESULT newFAPage(const CFARootRef& root, IFGPage& page, IFAPage** out);
HRESULT newFALink(const CFARootRef& root, IFGLink& link, IFALink** out);
HRESULT newFAExpression(const CFARootRef& root, IFGLink& owner, IFAExpression** out);
HRESULT newFAExpression(const CFARootRef& root, IFGScriptBlock& owner, IFAExpression** out);
HRESULT newFAExpressionPart(IFAExpressionPart** out);
HRESULT newFAScriptMgr(const CFARootRef& root, IFAScriptMgr** out);
HRESULT newFAScriptBlockCollection(const CFARootRef& root, IFAScriptBlockCollection** out);
HRESULT newFAScriptBlock(const CFARootRef& root, IFGScriptBlock& block, IFAScriptBlock** out);
HRESULT newFADynamoMgr(const CFARootRef& root, IFADynamoMgr** out);
HRESULT newFADynamoCollection(const CFARootRef& root, IFADynamoCollection** out);
HRESULT newFADynamo(const CFARootRef& root, IFGDynamo& dynamo, IFADynamo** out);

// The makers' one body: a C made with args, handed out as its interface I.
template <class C, class I, class... Args>
HRESULT makeFAObject(I** out, Args&&... args) {
  platform::ComObject<C>* object = nullptr;
  const HRESULT hr = platform::makeObject<C>(&object, std::forward<Args>(args)...);
  *out = object;
  return hr;
}

// A snapshot enumerator of a new object, made by make, over each of items (the collections'
// _NewEnum). Throws std::bad_alloc.
template <class Item, class Object>
HRESULT enumerateItems(const CFARootRef& root, const std::vector<Item*>& items,
                       HRESULT (*make)(const CFARootRef&, Item&, Object**), IUnknown** out) {
  platform::SnapshotBuilder elements;
  elements.reserve(items.size());
  for (Item* item : items) {
    Object* object = nullptr;
    const HRESULT hr = make(root, *item, &object);
    if (FAILED(hr)) return hr;
    elements.add(object);
  }
  return elements.enumerate(out);
}

// The class factories of the two classes clients create.
HRESULT getFAModelClassObject(REFIID iid, void** out);
HRESULT getFAExpressionPartClassObject(REFIID iid, void** out);

// A 1-based index of the interface as the model's 0-based one. The lowest index has no
// predecessor; it becomes -1, which is out of range for the model as it is for the interface.
inline int32_t toModelIndex(int32_t index) { return index == INT32_MIN ? -1 : index - 1; }

// A 32-bit page position as the model's 16-bit one: the low 16 bits, two's complement.
inline int16_t toModelPosition(int32_t position) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(position) & 0xFFFFu));
}
