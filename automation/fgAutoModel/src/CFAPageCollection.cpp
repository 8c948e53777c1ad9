// FAPageCollection: the pages of a model, found by name; made once per FAModel object.
#include <string>
#include <vector>

#include "CComChildObject.h"
#include "FAObjects.h"
#include "FATypeLib.h"
#include "FGAUTOMODELLib.h"
#include "IFGModel.h"
#include "IFGPage.h"
#include "platform/com/automationobject.h"

namespace {

using platform::fromBstr;

// Holds no list of its own: count, lookup and enumeration ask the model afresh, so pages added or
// removed by another route show up at once.
class CFAPageCollection : public platform::AutomationObject<IFAPageCollection>, public CComChildObject<IFGModel> {
 public:
  explicit CFAPageCollection(const CFARootRef& root)
      : AutomationObject(kFAPageCollectionTable, CLSID_FAPageCollection), CComChildObject(root, root->model()) {}

  HRESULT Item(BSTR PageName, IFAPage** ppIObj) override {
    if (ppIObj == nullptr) return E_POINTER;
    *ppIObj = nullptr;
    return guarded([&] {
      // An unknown name is not an error: the result is S_OK with a null object, so callers must
      // test the pointer.
      IFGPage* page = model().findPage(fromBstr(PageName));
      return page == nullptr ? S_OK : newFAPage(rootRef(), *page, ppIObj);
    });
  }
  HRESULT get_Count(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    return guarded([&] {
      std::vector<IFGPage*> pages;
      model().getPages(pages);
      *pVal = static_cast<int32_t>(pages.size());
      return S_OK;
    });
  }
  HRESULT Add(BSTR PageName, BSTR Description, int32_t XPos, int32_t YPos, IFAPage** ppIObj) override {
    if (ppIObj == nullptr) return E_POINTER;
    *ppIObj = nullptr;
    return guarded([&] {
      // Both strings are converted before addPage(), so a failed conversion leaves no new page
      // behind.
      const std::string name = fromBstr(PageName);
      const std::string description = fromBstr(Description);
      IFGPage* page = model().addPage(name);
      page->setDescription(description);
      // Positions keep their low 16 bits: 40000 is stored as -25536, and 70000 as 4464.
      page->setLeft(toModelPosition(XPos));
      page->setTop(toModelPosition(YPos));
      // Marked before the page object is made, since the page stays in the model even if
      // newFAPage() fails.
      setModified();
      return newFAPage(rootRef(), *page, ppIObj);
    });
  }
  HRESULT Remove(BSTR PageName) override {
    return guarded([&] {
      const std::string name = fromBstr(PageName);
      // Must outlive removePage(), so that its destructor runs with the page already gone.
      CFASweepAfter sweep(root());
      model().removePage(name);
      setModified();
      return S_OK;
    });
  }
  HRESULT get__NewEnum(IUnknown** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return guarded([&] {
      std::vector<IFGPage*> pages;
      model().getPages(pages);
      // The enumerator is a snapshot with one new page object per element; pages added later do
      // not appear in it.
      return enumerateItems(rootRef(), pages, newFAPage, pVal);
    });
  }
};

// A handle on one page. Item() and the enumerator make a new one each time, so two handles can
// share a page, and a change through one is seen through the other.
class CFAPage : public platform::AutomationObject<IFAPage>, public CComItemObject<IFGPage> {
 public:
  CFAPage(const CFARootRef& root, IFGPage& page)
      : AutomationObject(kFAPageTable, CLSID_FAPage), CComItemObject(root, page, FAItemKind::Page, &page) {}

  HRESULT get_Top(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    return guarded([&] {
      *pVal = wrapped().getTop();
      return S_OK;
    });
  }
  HRESULT put_Top(int32_t newVal) override {
    return guarded([&] {
      // The value read back can differ from the one written, as toModelPosition() wraps instead of
      // failing: 32768 becomes -32768.
      wrapped().setTop(toModelPosition(newVal));
      setModified();
      return S_OK;
    });
  }
  HRESULT get_Left(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    return guarded([&] {
      *pVal = wrapped().getLeft();
      return S_OK;
    });
  }
  HRESULT put_Left(int32_t newVal) override {
    return guarded([&] {
      wrapped().setLeft(toModelPosition(newVal));
      setModified();
      return S_OK;
    });
  }
  // There is no setter for the name; renaming goes through RenamePage() of the model object.
  HRESULT get_Name(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, wrapped().getName()); });
  }
  HRESULT get_Description(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, wrapped().getDescription()); });
  }
  HRESULT put_Description(BSTR newVal) override {
    return guarded([&] {
      wrapped().setDescription(fromBstr(newVal));
      setModified();
      return S_OK;
    });
  }
  HRESULT get_HtmlFile(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, wrapped().getHtmlFile()); });
  }
};

}  // namespace

HRESULT newFAPageCollection(const CFARootRef& root, IFAPageCollection** out) {
  // The collection starts with one reference, which CFAModel keeps in pages_.
  return makeFAObject<CFAPageCollection>(out, root);
}

HRESULT newFAPage(const CFARootRef& root, IFGPage& page, IFAPage** out) {
  return makeFAObject<CFAPage>(out, root, page);
}
