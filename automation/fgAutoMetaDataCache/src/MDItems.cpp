// The item and collection classes' out-of-line parts and their class factories.
#include "FCMessageIds.h"
#include "MDObjects.h"
#include "UFCStringRes.h"
#include "platform/com/errorinfo.h"

HRESULT CTable::finalConstruct() {
  const HRESULT hr = newMDObject<CColumnCollection>(columns_);
  if (SUCCEEDED(hr)) return S_OK;
  // The table is not made; the caller learns why from the thread's error information.
  try {
    platform::reportErrorInfo(CLSID_Table, IID_ITable, UFCStringRes::getAppString(IDS_METADATA_OBJECT_FAILED));
  } catch (...) {
    // No memory for the record either: the result still says what happened.
  }
  return hr;
}

HRESULT getColumnClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CColumn>(iid, out); }
HRESULT getColumnCollectionClassObject(REFIID iid, void** out) {
  return platform::classFactoryOf<CColumnCollection>(iid, out);
}
HRESULT getSchemaClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CSchema>(iid, out); }
HRESULT getSchemaCollectionClassObject(REFIID iid, void** out) {
  return platform::classFactoryOf<CSchemaCollection>(iid, out);
}
HRESULT getTableClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CTable>(iid, out); }
HRESULT getTableCollectionClassObject(REFIID iid, void** out) {
  return platform::classFactoryOf<CTableCollection>(iid, out);
}
HRESULT getCatalogClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CCatalog>(iid, out); }
HRESULT getCatalogCollectionClassObject(REFIID iid, void** out) {
  return platform::classFactoryOf<CCatalogCollection>(iid, out);
}
