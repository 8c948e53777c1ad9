// The automation objects over the document model. Every object made from a document shares the
// ownership of its model, so it stays valid after the document object is gone; no object holds a
// reference back to the one that made it, so there is no cycle. Objects made directly through
// their class factories have no model behind them: they list nothing and find nothing.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CCOLogicException.h"
#include "CFGHtmlDocument.h"
#include "FGAUTOHTMLDOCMODELLib.h"
#include "HtmlObjects.h"
#include "HtmlTypeLib.h"
#include "platform/com/automationobject.h"
#include "platform/com/comptr.h"
#include "platform/com/enumvariant.h"

namespace {

using platform::ComObject;
using platform::ComPtr;
using platform::fromBstr;
using platform::makeObject;
using ModelRef = std::shared_ptr<const CFGHtmlDocument>;

// The source name that Item gives its exception, the same for every kind of collection.
constexpr const char* kSource = "HtmlCollection";

// What a field, form or option object offers of its element.
template <class I, class Element>
class CHtmlItem : public platform::AutomationObject<I> {
 public:
  // A missing attribute is not an error: the call returns S_OK with VARIANT_FALSE and leaves
  // pValue alone.
  HRESULT GetAttribute(BSTR attributeName, BSTR* pValue, VARIANT_BOOL* pRetVal) override {
    if (pRetVal == nullptr) return E_POINTER;
    *pRetVal = VARIANT_FALSE;
    return this->guarded([&] {
      std::string value;
      // element_ is null in an object made by its class factory. pValue is tested only after a
      // match, so a null pValue with an unknown name still returns S_OK.
      if (element_ == nullptr || !element_->getAttribute(fromBstr(attributeName), value)) return S_OK;
      if (pValue == nullptr) return E_POINTER;
      // The new string is made before the old one is freed, so if making it throws, the caller's
      // string is intact. pValue is in and out: it must hold null or a valid BSTR on entry,
      // because that string is freed here.
      BSTR text = platform::newBstr(value);
      SysFreeString(*pValue);
      *pValue = text;
      *pRetVal = VARIANT_TRUE;
      return S_OK;
    });
  }

 protected:
  // element must be null or point into model, because only model_ keeps it alive.
  CHtmlItem(const platform::DispInterface& table, const CLSID& clsid, ModelRef model, const Element* element)
      : platform::AutomationObject<I>(table, clsid), model_(std::move(model)), element_(element) {}

  // The collection of the element's children, made on the first call and kept.
  template <class Collection, class CollectionI>
  HRESULT children(ComPtr<CollectionI>& kept, CollectionI** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return this->guarded([&] {
      if (!kept) {
        ComObject<Collection>* made = nullptr;
        // A failure leaves kept empty, so the next call tries again. A null element_ is passed on
        // and gives an empty collection.
        const HRESULT hr = makeObject<Collection>(&made, model_, element_);
        if (FAILED(hr)) return hr;
        kept = ComPtr<CollectionI>(made);
      }
      // This reference is the caller's to release; the one in kept stays with this object.
      kept->AddRef();
      *out = kept.get();
      return S_OK;
    });
  }

  ModelRef model_;
  // Not owned; valid as long as model_ is held.
  const Element* element_;
};

// A zero-based list of the owner's children, read at the moment of each call.
template <class I, class ItemClass, class ItemI, class Owner>
class CHtmlCollection : public platform::AutomationObject<I> {
 public:
  // Makes a new object on each call, so asking twice for one index gives two objects over the same
  // element.
  HRESULT Item(int32_t Index, ItemI** ppIObj) override {
    if (ppIObj == nullptr) return E_POINTER;
    *ppIObj = nullptr;
    return this->guarded([&] {
      const auto& list = children();
      // With three elements, 0 to 2 are accepted, while -1 and 3 throw. An empty list refuses
      // every index.
      if (Index < 0 || static_cast<size_t>(Index) >= list.size()) throw CCOLogicException(kSource, __LINE__);
      return make(list[static_cast<size_t>(Index)].get(), ppIObj);
    });
  }
  // Nothing is cached: if a document with three forms parses a page with two more, a form
  // collection handed out earlier now counts five.
  HRESULT get_Count(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = static_cast<int32_t>(children().size());
    return S_OK;
  }
  // Makes an object for every element now, so the enumerator keeps to the elements present at this
  // call, even if the document parses another page during the walk. One failure gives up the whole
  // enumeration.
  HRESULT get__NewEnum(IUnknown** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return this->guarded([&] {
      const auto& list = children();
      platform::SnapshotBuilder snapshot;
      snapshot.reserve(list.size());
      for (const auto& element : list) {
        ItemI* item = nullptr;
        const HRESULT hr = make(element.get(), &item);
        if (FAILED(hr)) return hr;
        snapshot.add(item);
      }
      return snapshot.enumerate(pVal);
    });
  }

 protected:
  CHtmlCollection(const platform::DispInterface& table, const CLSID& clsid, ModelRef model, const Owner* owner)
      : platform::AutomationObject<I>(table, clsid), model_(std::move(model)), owner_(owner) {}

 private:
  using Element = typename ItemClass::ElementType;
  using List = std::vector<std::unique_ptr<Element>>;

  // A null owner yields one shared empty list, which spares Item, get_Count and get__NewEnum a
  // null test.
  const List& children() const {
    static const List none;
    return owner_ == nullptr ? none : ItemClass::childrenOf(*owner_);
  }
  // Passes model_ on, so the item shares ownership and may outlive this collection. out is written
  // only on success.
  HRESULT make(const Element* element, ItemI** out) {
    ComObject<ItemClass>* made = nullptr;
    const HRESULT hr = makeObject<ItemClass>(&made, model_, element);
    if (FAILED(hr)) return hr;
    *out = made;
    return S_OK;
  }

  ModelRef model_;
  const Owner* owner_;
};

class CHtmlOption : public CHtmlItem<IHtmlOption, CFGHtmlOption> {
 public:
  using ElementType = CFGHtmlOption;
  // Takes the parent, not an option: CHtmlCollection calls it on its owner to find the list that
  // holds this item class.
  static const auto& childrenOf(const CFGHtmlInput& field) { return field.options(); }
  // The defaults let a class factory make the object without arguments.
  explicit CHtmlOption(ModelRef model = {}, const CFGHtmlOption* element = nullptr)
      : CHtmlItem(kIHtmlOptionTable, CLSID_HtmlOption, std::move(model), element) {}
};

class CHtmlOptionCollection
    : public CHtmlCollection<IHtmlOptionCollection, CHtmlOption, IHtmlOption, CFGHtmlInput> {
 public:
  explicit CHtmlOptionCollection(ModelRef model = {}, const CFGHtmlInput* field = nullptr)
      : CHtmlCollection(kIHtmlOptionCollectionTable, CLSID_HtmlOptionCollection, std::move(model), field) {}
};

class CHtmlInput : public CHtmlItem<IHtmlInput, CFGHtmlInput> {
 public:
  using ElementType = CFGHtmlInput;
  static const auto& childrenOf(const CFGHtmlForm& form) { return form.fields(); }
  explicit CHtmlInput(ModelRef model = {}, const CFGHtmlInput* element = nullptr)
      : CHtmlItem(kIHtmlInputTable, CLSID_HtmlInput, std::move(model), element) {}
  HRESULT get_Options(IHtmlOptionCollection** pVal) override {
    return children<CHtmlOptionCollection>(options_, pVal);
  }

 private:
  // Empty until get_Options is first called; children fills it.
  ComPtr<IHtmlOptionCollection> options_;
};

class CHtmlInputCollection : public CHtmlCollection<IHtmlInputCollection, CHtmlInput, IHtmlInput, CFGHtmlForm> {
 public:
  explicit CHtmlInputCollection(ModelRef model = {}, const CFGHtmlForm* form = nullptr)
      : CHtmlCollection(kIHtmlInputCollectionTable, CLSID_HtmlInputCollection, std::move(model), form) {}
};

class CHtmlForm : public CHtmlItem<IHtmlForm, CFGHtmlForm> {
 public:
  using ElementType = CFGHtmlForm;
  // Here the parent is the document itself, so the list of forms fits the same template as fields
  // and options.
  static const auto& childrenOf(const CFGHtmlDocument& document) { return document.forms(); }
  explicit CHtmlForm(ModelRef model = {}, const CFGHtmlForm* element = nullptr)
      : CHtmlItem(kIHtmlFormTable, CLSID_HtmlForm, std::move(model), element) {}
  HRESULT get_Elements(IHtmlInputCollection** pVal) override {
    return children<CHtmlInputCollection>(fields_, pVal);
  }

 private:
  ComPtr<IHtmlInputCollection> fields_;
};

class CHtmlFormCollection : public CHtmlCollection<IHtmlFormCollection, CHtmlForm, IHtmlForm, CFGHtmlDocument> {
 public:
  explicit CHtmlFormCollection(ModelRef model = {}, const CFGHtmlDocument* document = nullptr)
      : CHtmlCollection(kIHtmlFormCollectionTable, CLSID_HtmlFormCollection, std::move(model), document) {}
};

// The one class that creates a model and can change it; the others hold it as const.
class CHtmlDocument : public platform::AutomationObject<IHtmlDocument> {
 public:
  CHtmlDocument() : AutomationObject(kIHtmlDocumentTable, CLSID_HtmlDocument) {}

  // Allocating here rather than in the constructor turns a failure into an HRESULT. Parse and
  // get_Forms use model_ without a null test, so this must succeed before either is called.
  HRESULT finalConstruct() override {
    try {
      model_ = std::make_shared<CFGHtmlDocument>();
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  // A path that cannot be opened gives S_OK with VARIANT_FALSE. Each successful call appends to
  // the same model, so forms from earlier pages remain.
  HRESULT Parse(BSTR filePath, VARIANT_BOOL* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = VARIANT_FALSE;
    return guarded([&] {
      const std::string path = fromBstr(filePath);
      // The overload with an error code reports a failed lookup as false instead of throwing; a
      // missing file then ends at the is_open test.
      std::error_code ignored;
      if (std::filesystem::is_directory(path, ignored)) return S_OK;  // opens, but is no page
      // Binary mode hands the parser the file's bytes without line-end translation.
      std::ifstream file(path, std::ios::binary);
      if (!file.is_open()) return S_OK;
      model_->parse(file);
      *pVal = VARIANT_TRUE;
      return S_OK;
    });
  }
  HRESULT get_Forms(IHtmlFormCollection** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return guarded([&] {
      if (!forms_) {
        ComObject<CHtmlFormCollection>* made = nullptr;
        // The model goes in twice: as shared ownership and as the plain pointer to the owner whose
        // forms are listed.
        const HRESULT hr = makeObject<CHtmlFormCollection>(&made, model_, model_.get());
        if (FAILED(hr)) return hr;
        forms_ = ComPtr<IHtmlFormCollection>(made);
      }
      forms_->AddRef();
      *pVal = forms_.get();
      return S_OK;
    });
  }

 private:
  std::shared_ptr<CFGHtmlDocument> model_;
  ComPtr<IHtmlFormCollection> forms_;
};

}  // namespace

// The classes above are local to this file, so these functions are the way for the class table to
// reach them.
HRESULT getHtmlDocumentClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CHtmlDocument>(iid, out); }
HRESULT getHtmlFormClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CHtmlForm>(iid, out); }
HRESULT getHtmlInputClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CHtmlInput>(iid, out); }
HRESULT getHtmlOptionClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CHtmlOption>(iid, out); }
// A collection made this way has a null owner_: its count is 0 and Item throws for any index.
HRESULT getHtmlFormCollectionClassObject(REFIID iid, void** out) {
  return platform::classFactoryOf<CHtmlFormCollection>(iid, out);
}
HRESULT getHtmlInputCollectionClassObject(REFIID iid, void** out) {
  return platform::classFactoryOf<CHtmlInputCollection>(iid, out);
}
HRESULT getHtmlOptionCollectionClassObject(REFIID iid, void** out) {
  return platform::classFactoryOf<CHtmlOptionCollection>(iid, out);
}
