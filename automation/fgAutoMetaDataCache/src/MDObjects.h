#pragma once
// The item and collection classes of the server. Their fields are set by a fetch through plain
// C++ operations that the automation interfaces do not have; clients only read them.
//
// Items and column collections are used by one thread at a time: the fetch's worker makes and
// fills them before the cache lets a client reach them, and releases its own references before it
// says the fetch is complete. The catalog, schema and table collections are held by the cache
// and by the worker at the same time, so they count their references atomically.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FgAutoMetaDataCacheLib.h"
#include "MDTypeLib.h"
#include "platform/com/automationobject.h"
#include "platform/com/comptr.h"
#include "platform/com/enumvariant.h"

// A new object of class C with one reference for the caller, as its own C++ type.
template <class C>
HRESULT newMDObject(platform::ComPtr<platform::ComObject<C>>& out) {
  platform::ComObject<C>* object = nullptr;
  const HRESULT hr = platform::makeObject<C>(&object);
  out = platform::ComPtr<platform::ComObject<C>>(object);
  return hr;
}

class CCatalog : public platform::AutomationObject<ICatalog> {
 public:
  static constexpr bool allowsAggregation = true;
  CCatalog() : AutomationObject(kCatalogTable, CLSID_Catalog) {}

  HRESULT get_Name(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, name_); });
  }
  void setName(const std::string& name) { name_ = name; }

 private:
  std::string name_;
};

class CSchema : public platform::AutomationObject<ISchema> {
 public:
  static constexpr bool allowsAggregation = true;
  CSchema() : AutomationObject(kSchemaTable, CLSID_Schema) {}

  HRESULT get_Name(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, name_); });
  }
  HRESULT get_Catalog(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, catalog_); });
  }
  void setName(const std::string& name) { name_ = name; }
  void setCatalog(const std::string& catalog) { catalog_ = catalog; }

 private:
  std::string name_;
  std::string catalog_;
};

class CColumn : public platform::AutomationObject<IColumn> {
 public:
  static constexpr bool allowsAggregation = true;
  CColumn() : AutomationObject(kColumnTable, CLSID_Column) {}

  HRESULT get_Name(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, name_); });
  }
  HRESULT get_Remarks(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, remarks_); });
  }
  HRESULT get_Type(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, type_); });
  }
  void setName(const std::string& name) { name_ = name; }
  void setRemarks(const std::string& remarks) { remarks_ = remarks; }
  void setType(const std::string& type) { type_ = type; }

 private:
  std::string name_;
  std::string remarks_;
  std::string type_;
};

// The members every collection shares: items in the order they were added, found by name.
template <class Collection, class ItemInterface, class Model>
class CMDCollection : public platform::AutomationObject<Collection, Model> {
 public:
  static constexpr bool allowsAggregation = true;

  HRESULT get_Count(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    return this->guarded([&] {
      *pVal = static_cast<int32_t>(items_.size());
      return S_OK;
    });
  }
  HRESULT Item(BSTR name, ItemInterface** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return this->guarded([&] { return findItem(name, out); });
  }
  HRESULT get__NewEnum(IUnknown** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return this->guarded([&] {
      platform::SnapshotBuilder elements;
      elements.reserve(items_.size());
      for (const platform::ComPtr<ItemInterface>& item : items_) {
        IDispatch* dispatch = nullptr;
        const HRESULT hr = item->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        if (FAILED(hr)) return hr;
        elements.add(dispatch);
      }
      return elements.enumerate(pVal);
    });
  }

  // Appends item and takes a reference on it.
  void add(ItemInterface* item) {
    item->AddRef();
    platform::ComPtr<ItemInterface> held(item);
    items_.push_back(std::move(held));
  }
  size_t size() const { return items_.size(); }

 protected:
  CMDCollection(const platform::DispInterface& table, const CLSID& clsid)
      : platform::AutomationObject<Collection, Model>(table, clsid) {}

 private:
  // Names compare as wide characters, letter case counting; the first equal one is the answer.
  HRESULT findItem(BSTR name, ItemInterface** out) {
    const std::u16string wanted = name == nullptr ? std::u16string() : std::u16string(name);
    for (const platform::ComPtr<ItemInterface>& item : items_) {
      BSTR itemName = nullptr;
      const HRESULT hr = item->get_Name(&itemName);
      if (FAILED(hr)) return hr;
      const bool equal = (itemName == nullptr ? std::u16string() : std::u16string(itemName)) == wanted;
      SysFreeString(itemName);
      if (!equal) continue;
      item->AddRef();
      *out = item.get();
      return S_OK;
    }
    return S_OK;
  }

  std::vector<platform::ComPtr<ItemInterface>> items_;
};

// No error-information support, unlike every other class of the server.
class CCatalogCollection : public CMDCollection<ICatalogCollection, ICatalog, platform::MultiThreaded> {
 public:
  CCatalogCollection() : CMDCollection(kCatalogCollectionTable, CLSID_CatalogCollection) {}
  void* findInterface(REFIID iid) {
    if (iid == IID_ISupportErrorInfo) return nullptr;
    return CMDCollection::findInterface(iid);
  }
};

class CSchemaCollection : public CMDCollection<ISchemaCollection, ISchema, platform::MultiThreaded> {
 public:
  CSchemaCollection() : CMDCollection(kSchemaCollectionTable, CLSID_SchemaCollection) {}
};

class CTableCollection : public CMDCollection<ITableCollection, ITable, platform::MultiThreaded> {
 public:
  CTableCollection() : CMDCollection(kTableCollectionTable, CLSID_TableCollection) {}
};

class CColumnCollection : public CMDCollection<IColumnCollection, IColumn, platform::SingleThreaded> {
 public:
  CColumnCollection() : CMDCollection(kColumnCollectionTable, CLSID_ColumnCollection) {}
};

class CTable : public platform::AutomationObject<ITable> {
 public:
  static constexpr bool allowsAggregation = true;
  CTable() : AutomationObject(kTableTable, CLSID_Table) {}

  // Makes the table's own column collection; a table without one is not made.
  HRESULT finalConstruct() override;

  HRESULT get_Name(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, name_); });
  }
  HRESULT get_Columns(IColumnCollection** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    return guarded([&] {
      columns_->AddRef();
      *pVal = columns_.get();
      return S_OK;
    });
  }
  HRESULT get_Remarks(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, remarks_); });
  }
  HRESULT get_Catalog(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, catalog_); });
  }
  HRESULT get_Schema(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, schema_); });
  }
  HRESULT get_Type(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, type_); });
  }

  void setName(const std::string& name) { name_ = name; }
  void setCatalog(const std::string& catalog) { catalog_ = catalog; }
  void setSchema(const std::string& schema) { schema_ = schema; }
  void setRemarks(const std::string& remarks) { remarks_ = remarks; }
  void setType(const std::string& type) { type_ = type; }
  void addColumn(IColumn* column) { columns_->add(column); }

 private:
  std::string name_;
  std::string catalog_;
  std::string schema_;
  std::string remarks_;
  std::string type_;
  platform::ComPtr<platform::ComObject<CColumnCollection>> columns_;
};

// The class factories of the nine classes.
HRESULT getMetaDataCacheClassObject(REFIID iid, void** out);
HRESULT getColumnClassObject(REFIID iid, void** out);
HRESULT getColumnCollectionClassObject(REFIID iid, void** out);
HRESULT getSchemaClassObject(REFIID iid, void** out);
HRESULT getSchemaCollectionClassObject(REFIID iid, void** out);
HRESULT getTableClassObject(REFIID iid, void** out);
HRESULT getTableCollectionClassObject(REFIID iid, void** out);
HRESULT getCatalogClassObject(REFIID iid, void** out);
HRESULT getCatalogCollectionClassObject(REFIID iid, void** out);
