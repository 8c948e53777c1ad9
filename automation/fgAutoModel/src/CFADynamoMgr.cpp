// FADynamoMgr, FADynamoCollection and FADynamo: the dynamos of a model, found by name without
// regard to case and listed in the order they were added.
#include <string>
#include <vector>

#include "CComChildObject.h"
#include "FAObjects.h"
#include "FATypeLib.h"
#include "FGAUTOMODELLib.h"
#include "IFGDynamo.h"
#include "IFGDynamoMgr.h"
#include "IFGModel.h"
#include "platform/com/automationobject.h"

namespace {

using platform::fromBstr;

// Reaches the dynamo collection and renames dynamos. It keeps the one collection object it has
// made, and that object refers to the root and not back to this manager, so the two form no
// reference cycle.
class CFADynamoMgr : public platform::AutomationObject<IFADynamoMgr>, public CComChildObject<IFGDynamoMgr> {
 public:
  explicit CFADynamoMgr(const CFARootRef& root)
      : AutomationObject(kFADynamoMgrTable, CLSID_FADynamoMgr), CComChildObject(root, *root->model().getDynamoMgr()) {}
  ~CFADynamoMgr() override {
    // Gives back the manager's own reference; a client that still holds the collection keeps it
    // alive.
    if (dynamos_ != nullptr) dynamos_->Release();
  }

  HRESULT get_Dynamos(IFADynamoCollection** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return guarded([&] {
      // Made on the first call and kept, so later calls hand out the same object. If making it
      // fails, the next call can try again.
      if (dynamos_ == nullptr) {
        const HRESULT hr = newFADynamoCollection(rootRef(), &dynamos_);
        if (FAILED(hr)) return hr;
      }
      // One reference stays with dynamos_ and this one goes to the caller, who must release it.
      dynamos_->AddRef();
      *pVal = dynamos_;
      return S_OK;
    });
  }
  HRESULT renameDynamo(BSTR DynamoName, BSTR NewName) override {
    return guarded([&] {
      // No sweep is needed after a rename: objects are tracked by the address of their dynamo, not
      // by its name. The flag is set only when the model call returns without throwing.
      wrapped().renameDynamo(fromBstr(DynamoName), fromBstr(NewName));
      setModified();
      return S_OK;
    });
  }

 private:
  IFADynamoCollection* dynamos_ = nullptr;
};

// Holds no list of its own. Each call asks the model's manager again, so changes made through
// other objects of the same model show at once.
class CFADynamoCollection : public platform::AutomationObject<IFADynamoCollection>,
                            public CComChildObject<IFGDynamoMgr> {
 public:
  explicit CFADynamoCollection(const CFARootRef& root)
      : AutomationObject(kFADynamoCollectionTable, CLSID_FADynamoCollection),
        CComChildObject(root, *root->model().getDynamoMgr()) {}

  HRESULT Item(BSTR DynamoName, IFADynamo** ppIObj) override {
    if (ppIObj == nullptr) return E_POINTER;
    *ppIObj = nullptr;
    return guarded([&] {
      IFGDynamo* dynamo = wrapped().findDynamo(fromBstr(DynamoName));
      // An unknown name is not an error: the call returns S_OK and leaves the null set above, so
      // callers must test the pointer as well as the result.
      return dynamo == nullptr ? S_OK : newFADynamo(rootRef(), *dynamo, ppIObj);
    });
  }
  HRESULT get_Count(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    return guarded([&] {
      // The count is the size of a list fetched anew for each call, so a client loop should read
      // it once.
      std::vector<IFGDynamo*> dynamos;
      wrapped().getDynamos(dynamos);
      *pVal = static_cast<int32_t>(dynamos.size());
      return S_OK;
    });
  }
  HRESULT Add(BSTR DynamoName, IFADynamo** ppIObj) override {
    if (ppIObj == nullptr) return E_POINTER;
    *ppIObj = nullptr;
    return guarded([&] {
      IFGDynamo* dynamo = wrapped().addDynamo(fromBstr(DynamoName));
      // Set before the wrapper is made. If newFADynamo then fails, the caller gets an error and no
      // object, but the dynamo is already in the model and the flag says so.
      setModified();
      return newFADynamo(rootRef(), *dynamo, ppIObj);
    });
  }
  HRESULT Remove(BSTR DynamoName) override {
    return guarded([&] {
      // Converted before the sweep guard exists, so a conversion that throws leaves without a
      // needless sweep.
      const std::string name = fromBstr(DynamoName);
      // Its destructor runs after removeDynamo and setModified, or while an exception leaves the
      // block. Objects for the removed dynamo are then marked gone before the client can call them
      // again.
      CFASweepAfter sweep(root());
      wrapped().removeDynamo(name);
      setModified();
      return S_OK;
    });
  }
  HRESULT Clear() override {
    return guarded([&] {
      // One sweep after the whole clear is enough: it checks every tracked item against what the
      // model still lists.
      CFASweepAfter sweep(root());
      wrapped().clear();
      setModified();
      return S_OK;
    });
  }
  HRESULT get__NewEnum(IUnknown** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return guarded([&] {
      // The list is taken at this call, and newFADynamo is passed along as the function that turns
      // a model dynamo into a client object.
      std::vector<IFGDynamo*> dynamos;
      wrapped().getDynamos(dynamos);
      return enumerateItems(rootRef(), dynamos, newFADynamo, pVal);
    });
  }
};

// Follows its dynamo through a rename.
class CFADynamo : public platform::AutomationObject<IFADynamo>, public CComItemObject<IFGDynamo> {
 public:
  // The dynamo is both the wrapped object and its own owner, so its address is the one the sweep
  // looks for among the manager's dynamos.
  CFADynamo(const CFARootRef& root, IFGDynamo& dynamo)
      : AutomationObject(kFADynamoTable, CLSID_FADynamo), CComItemObject(root, dynamo, FAItemKind::Dynamo, &dynamo) {}

  // The name can only be read here; a new name goes through renameDynamo on the manager.
  HRESULT get_Name(BSTR* pVal) override { return getText(&IFGDynamo::getName, pVal); }
  HRESULT get_Description(BSTR* pVal) override { return getText(&IFGDynamo::getDescription, pVal); }
  HRESULT put_Description(BSTR newVal) override { return putText(&IFGDynamo::setDescription, newVal); }
  HRESULT get_DSN(BSTR* pVal) override { return getText(&IFGDynamo::getDSN, pVal); }
  HRESULT put_DSN(BSTR newVal) override { return putText(&IFGDynamo::setDSN, newVal); }
  HRESULT get_UserID(BSTR* pVal) override { return getText(&IFGDynamo::getUserID, pVal); }
  HRESULT put_UserID(BSTR newVal) override { return putText(&IFGDynamo::setUserID, newVal); }
  HRESULT get_Password(BSTR* pVal) override { return getText(&IFGDynamo::getPassword, pVal); }
  HRESULT put_Password(BSTR newVal) override { return putText(&IFGDynamo::setPassword, newVal); }
  HRESULT get_ConnectString(BSTR* pVal) override { return getText(&IFGDynamo::getConnectString, pVal); }
  HRESULT put_ConnectString(BSTR newVal) override { return putText(&IFGDynamo::setConnectString, newVal); }
  HRESULT get_SQL(BSTR* pVal) override { return getText(&IFGDynamo::getSQL, pVal); }
  HRESULT put_SQL(BSTR newVal) override { return putText(&IFGDynamo::setSQL, newVal); }
  HRESULT get_DataHeader(BSTR* pVal) override { return getText(&IFGDynamo::getDataHeader, pVal); }
  HRESULT put_DataHeader(BSTR newVal) override { return putText(&IFGDynamo::setDataHeader, newVal); }
  HRESULT get_DataRowFmt(BSTR* pVal) override { return getText(&IFGDynamo::getDataRowFmt, pVal); }
  HRESULT put_DataRowFmt(BSTR newVal) override { return putText(&IFGDynamo::setDataRowFmt, newVal); }
  HRESULT get_DataFooter(BSTR* pVal) override { return getText(&IFGDynamo::getDataFooter, pVal); }
  HRESULT put_DataFooter(BSTR newVal) override { return putText(&IFGDynamo::setDataFooter, newVal); }
  HRESULT get_HttpHeader(BSTR* pVal) override { return getText(&IFGDynamo::getHttpHeader, pVal); }
  HRESULT put_HttpHeader(BSTR newVal) override { return putText(&IFGDynamo::setHttpHeader, newVal); }

 private:
  // Shared body of the text getters; the member pointer picks the field. wrapped() is called
  // inside the guarded lambda because it throws when the dynamo has been removed.
  HRESULT getText(const std::string& (IFGDynamo::*getter)() const, BSTR* pVal) {
    return guarded([&] { return platform::putBstr(pVal, (wrapped().*getter)()); });
  }
  // The text goes to the model as it is.
  HRESULT putText(void (IFGDynamo::*setter)(const std::string&), BSTR newVal) {
    return guarded([&] {
      (wrapped().*setter)(fromBstr(newVal));
      // The old and new texts are not compared, so writing the same text again also marks the
      // model as modified.
      setModified();
      return S_OK;
    });
  }
};

}  // namespace

HRESULT newFADynamoMgr(const CFARootRef& root, IFADynamoMgr** out) {
  return makeFAObject<CFADynamoMgr>(out, root);
}

HRESULT newFADynamoCollection(const CFARootRef& root, IFADynamoCollection** out) {
  return makeFAObject<CFADynamoCollection>(out, root);
}

// Its parameter order of root, item and out pointer is also what enumerateItems is given in
// get__NewEnum, so a change here must suit both uses.
HRESULT newFADynamo(const CFARootRef& root, IFGDynamo& dynamo, IFADynamo** out) {
  return makeFAObject<CFADynamo>(out, root, dynamo);
}
