// FAModel: the designer's handle on one application model.
#include <string>
#include <utility>
#include <vector>

#include "CFCStringLogErrorHandler.h"
#include "FAObjects.h"
#include "FATypeLib.h"
#include "FGAUTOMODELLib.h"
#include "IFGModel.h"
#include "IFGPage.h"
#include "UCOStringUtils.h"
#include "UFGFileInput.h"
#include "UFGFileOutput.h"
#include "platform/com/automationobject.h"
#include "platform/com/safearray.h"

namespace {

using platform::fromBstr;
using platform::putBstr;

// A string array being filled; destroyed unless handed out.
class StringArray {
 public:
  // A failed allocation throws here, so a StringArray holds a real array until detach(). The slots
  // of a new vector start as null, so one filled only part of the way can still be destroyed.
  explicit StringArray(uint32_t count) : array_(SafeArrayCreateVector(VT_BSTR, 0, count)) {
    if (array_ == nullptr) throw platform::ComError(E_OUTOFMEMORY);
  }
  // Destroying a VT_BSTR array frees its strings as well, which covers a throw from newBstr()
  // halfway through a fill.
  ~StringArray() {
    if (array_ != nullptr) SafeArrayDestroy(array_);
  }
  // A copy would give the same array two owners, and both would destroy it.
  StringArray(const StringArray&) = delete;
  StringArray& operator=(const StringArray&) = delete;
  // The array owns each string put here.
  void set(uint32_t index, BSTR text) { static_cast<BSTR*>(array_->pvData)[index] = text; }
  // Hands the array to the caller and leaves null behind, which the destructor tests for.
  SAFEARRAY* detach() { return std::exchange(array_, nullptr); }

 private:
  SAFEARRAY* array_;
};

// Passes root_ to the collections and managers it makes, so they work on the same model and
// modified flag. Its setters change the model first and mark it second, so a throw from the model
// leaves the flag as it was.
class CFAModel : public platform::AutomationObject<IFAModel> {
 public:
  static constexpr bool allowsAggregation = true;

  CFAModel() : AutomationObject(kFAModelTable, CLSID_FAModel) {}
  // Either pointer is null when finalConstruct() stopped early. The body runs before the members
  // are destroyed, so both collections are released while root_ still holds its reference.
  ~CFAModel() override {
    if (links_ != nullptr) links_->Release();
    if (pages_ != nullptr) pages_->Release();
  }

  // The steps that can fail are here, where an HRESULT can be returned. root_ comes first because
  // both makers take it; if the links fail, pages_ is left for the destructor to release.
  HRESULT finalConstruct() override {
    try {
      root_ = CFARootRef(CComRootObject::create());
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    const HRESULT hr = newFAPageCollection(root_, &pages_);
    if (FAILED(hr)) return hr;
    return newFALinkCollection(root_, &links_);
  }

  HRESULT get_EntryPage(BSTR* pVal) override {
    return guarded([&] { return putBstr(pVal, model().getEntryPage()); });
  }
  HRESULT put_EntryPage(BSTR newVal) override {
    return guarded([&] {
      const std::string name = fromBstr(newVal);
      // A match from cmpNoCase() ends the call with the model unchanged and unmarked. The other
      // text setters have no such test and mark the model even when given the value it already
      // has.
      if (UCOStringUtils::cmpNoCase(name, model().getEntryPage())) return S_OK;
      model().setEntryPage(name);
      setModified();
      return S_OK;
    });
  }
  HRESULT get_Pages(IFAPageCollection** pVal) override { return handOut(pages_, pVal); }
  HRESULT get_ExitPage(BSTR* pVal) override {
    return guarded([&] { return putBstr(pVal, model().getExitPage()); });
  }
  HRESULT put_ExitPage(BSTR newVal) override {
    return guarded([&] {
      model().setExitPage(fromBstr(newVal));
      setModified();
      return S_OK;
    });
  }
  HRESULT get_Links(IFALinkCollection** pVal) override { return handOut(links_, pVal); }
  HRESULT GetPagesFrom(BSTR PageName, VARIANT* pNames) override {
    if (pNames == nullptr) return E_POINTER;
    return guarded([&] {
      std::vector<IFGPage*> pages;
      model().getPagesFrom(fromBstr(PageName), pages);
      StringArray names(static_cast<uint32_t>(pages.size()));
      for (size_t i = 0; i < pages.size(); ++i)
        names.set(static_cast<uint32_t>(i), platform::newBstr(pages[i]->getName()));
      // pNames is treated as raw output: VariantInit() overwrites it without freeing an earlier
      // value. It is first written once the array is full, so a throw before that leaves it alone.
      // No pages found gives an array of length zero, not an empty variant.
      VariantInit(pNames);
      pNames->vt = VT_ARRAY | VT_BSTR;
      pNames->parray = names.detach();
      return S_OK;
    });
  }
  HRESULT RenamePage(BSTR PageName, BSTR NewName) override {
    return guarded([&] {
      model().renamePage(fromBstr(PageName), fromBstr(NewName));
      setModified();
      return S_OK;
    });
  }
  HRESULT Load(BSTR FileName) override {
    return guarded([&] {
      CFCStringLogErrorHandler handler;
      // The handler gathers the messages of the load; they become the error text when load()
      // returns false.
      const bool loaded = UFGFileInput::load(fromBstr(FileName), model(), handler);
      root_->setModified(false);
      return loaded ? S_OK : reportError(handler.getErrorMsg());
    });
  }
  HRESULT Store(BSTR FileName) override {
    return guarded([&] {
      CFCStringLogErrorHandler handler;
      const bool stored = UFGFileOutput::store(fromBstr(FileName), model(), handler);
      // A successful store clears the flag and a failed one sets it, so unsaved work still shows
      // as modified.
      root_->setModified(!stored);
      return stored ? S_OK : reportError(handler.getErrorMsg());
    });
  }
  HRESULT get_ErrorPage(BSTR* pVal) override {
    return guarded([&] { return putBstr(pVal, model().getErrorPage()); });
  }
  HRESULT put_ErrorPage(BSTR newVal) override {
    return guarded([&] {
      model().setErrorPage(fromBstr(newVal));
      setModified();
      return S_OK;
    });
  }
  HRESULT get_Deployable(VARIANT_BOOL* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    return guarded([&] {
      *pVal = platform::toVariantBool(model().isDeployable());
      return S_OK;
    });
  }
  HRESULT put_Deployable(VARIANT_BOOL newVal) override {
    return guarded([&] {
      // Only the two exact automation booleans count; anything else leaves the model alone.
      const bool deployable = model().isDeployable();
      // VARIANT_TRUE is -1, so a newVal of 1 fails both tests and the call returns S_OK with
      // nothing changed. Writing the value already held does not mark the model either.
      if ((newVal == VARIANT_FALSE && deployable) || (newVal == VARIANT_TRUE && !deployable)) {
        model().setDeployable(newVal == VARIANT_TRUE);
        setModified();
      }
      return S_OK;
    });
  }
  HRESULT get_ScriptMgr(IFAScriptMgr** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    // Makes a new manager on each read, unlike Pages and Links, which hand out the object held
    // here.
    return guarded([&] { return newFAScriptMgr(root_, pVal); });
  }
  HRESULT get_ReportToRun(BSTR* pVal) override {
    return guarded([&] { return putBstr(pVal, model().getReportToRun()); });
  }
  HRESULT put_ReportToRun(BSTR newVal) override {
    return guarded([&] {
      model().setReportToRun(fromBstr(newVal));
      setModified();
      return S_OK;
    });
  }
  HRESULT get_Modified(VARIANT_BOOL* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = platform::toVariantBool(root_->isModified());
    return S_OK;
  }
  HRESULT get_DynamoMgr(IFADynamoMgr** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return guarded([&] { return newFADynamoMgr(root_, pVal); });
  }
  HRESULT get_Description(BSTR* pVal) override {
    return guarded([&] { return putBstr(pVal, model().getDescription()); });
  }
  HRESULT put_Description(BSTR newVal) override {
    return guarded([&] {
      model().setDescription(fromBstr(newVal));
      setModified();
      return S_OK;
    });
  }
  HRESULT RemoveLinksFrom(BSTR PageName) override {
    return guarded([&] {
      const std::string from = fromBstr(PageName);
      std::vector<IFGPage*> pages;
      model().getPagesFrom(from, pages);
      std::vector<std::string> targets;
      targets.reserve(pages.size());
      // The names are copied before the first removal, so the loop below does not rely on the page
      // pointers while links go.
      for (const IFGPage* page : pages) targets.push_back(page->getName());
      // Declared before the removals so that it is destroyed after them, whether the lambda
      // returns or throws.
      CFASweepAfter sweep(*root_);
      for (const std::string& to : targets) model().removeLink(from, to);
      setModified();
      return S_OK;
    });
  }

 private:
  IFGModel& model() { return root_->model(); }
  void setModified() { root_->setModified(true); }

  template <class I>
  HRESULT handOut(I* held, I** out) {
    if (out == nullptr) return E_POINTER;
    // This reference is the caller's to release; the held one stays until the destructor.
    held->AddRef();
    *out = held;
    return S_OK;
  }

  CFARootRef root_;
  IFAPageCollection* pages_ = nullptr;
  IFALinkCollection* links_ = nullptr;
};

}  // namespace

HRESULT getFAModelClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CFAModel>(iid, out); }
