// FALinkCollection and FALink: the links of a model, found by their pair of page names.
#include <string>
#include <vector>

#include "CComChildObject.h"
#include "FAObjects.h"
#include "FATypeLib.h"
#include "FGAUTOMODELLib.h"
#include "IFGLink.h"
#include "IFGModel.h"
#include "platform/com/automationobject.h"

namespace {

using platform::fromBstr;

// Wraps the model itself, since links are found, added and removed there and not through a
// manager. It stores no links, so each call sees the model's current ones.
class CFALinkCollection : public platform::AutomationObject<IFALinkCollection>, public CComChildObject<IFGModel> {
 public:
  explicit CFALinkCollection(const CFARootRef& root)
      : AutomationObject(kFALinkCollectionTable, CLSID_FALinkCollection), CComChildObject(root, root->model()) {}

  HRESULT Item(BSTR FromPage, BSTR ToPage, IFALink** ppIObj) override {
    if (ppIObj == nullptr) return E_POINTER;
    *ppIObj = nullptr;
    return guarded([&] {
      IFGLink* link = model().findLink(fromBstr(FromPage), fromBstr(ToPage));
      // A missing link gives S_OK with a null pointer, so the caller must test both.
      return link == nullptr ? S_OK : newFALink(rootRef(), *link, ppIObj);
    });
  }
  HRESULT get_Count(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    return guarded([&] {
      std::vector<IFGLink*> links;
      model().getLinks(links);
      *pVal = static_cast<int32_t>(links.size());
      return S_OK;
    });
  }
  HRESULT Add(BSTR FromPage, BSTR ToPage, IFALink** ppIObj) override {
    if (ppIObj == nullptr) return E_POINTER;
    *ppIObj = nullptr;
    return guarded([&] {
      IFGLink* link = model().addLink(fromBstr(FromPage), fromBstr(ToPage));
      // The link is in the model from here on, even if making its client object fails, so the flag
      // comes first.
      setModified();
      return newFALink(rootRef(), *link, ppIObj);
    });
  }
  HRESULT Remove(BSTR FromPage, BSTR ToPage) override {
    return guarded([&] {
      // Both names are converted before the sweep guard is set up, so bad input ends the call
      // without a sweep.
      const std::string from = fromBstr(FromPage);
      const std::string to = fromBstr(ToPage);
      // Sweeps on leaving the block, also when removeLink throws. This ends both the FALink
      // objects of a removed link and the expression objects of its condition, as both track the
      // link's address.
      CFASweepAfter sweep(root());
      model().removeLink(from, to);
      setModified();
      return S_OK;
    });
  }
  HRESULT get__NewEnum(IUnknown** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return guarded([&] {
      // Fetched at this call; newFALink serves as the maker of the client objects.
      std::vector<IFGLink*> links;
      model().getLinks(links);
      return enumerateItems(rootRef(), links, newFALink, pVal);
    });
  }
};

// Reads one link and tracks it by address. It has no setters: a client changes the condition
// through the object that get_Condition returns.
class CFALink : public platform::AutomationObject<IFALink>, public CComItemObject<IFGLink> {
 public:
  CFALink(const CFARootRef& root, IFGLink& link)
      : AutomationObject(kFALinkTable, CLSID_FALink), CComItemObject(root, link, FAItemKind::Link, &link) {}

  HRESULT get_FromPage(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, wrapped().getFromPage()); });
  }
  HRESULT get_ToPage(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, wrapped().getToPage()); });
  }
  HRESULT get_Condition(IFAExpression** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    // wrapped() first checks that the link is still in the model. Each call makes a new expression
    // object with its own hold on the link, so it can outlive this one.
    return guarded([&] { return newFAExpression(rootRef(), wrapped(), pVal); });
  }
};

}  // namespace

HRESULT newFALinkCollection(const CFARootRef& root, IFALinkCollection** out) {
  return makeFAObject<CFALinkCollection>(out, root);
}

// The link must be in the model of the given root, or the next sweep that finds it tracked marks
// the object as gone.
HRESULT newFALink(const CFARootRef& root, IFGLink& link, IFALink** out) {
  return makeFAObject<CFALink>(out, root, link);
}
