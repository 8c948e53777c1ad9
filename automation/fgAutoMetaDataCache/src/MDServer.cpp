// The entry points of the metadata cache server and its class table.
#include <string>

#include "FgAutoMetaDataCacheLib.h"
#include "MDObjects.h"
#include "MDTypeLib.h"
#include "platform/com/objectbase.h"
#include "platform/module.h"

FG_COM_SERVER_MODULE()

namespace {

// In the order of the server's registry scripts. Every class has a factory and allows
// aggregation; only MetaDataCache is meant for clients.
const platform::ServerClass kClasses[] = {
    {&CLSID_MetaDataCache, "MetaDataCache Class", nullptr, nullptr, "Apartment", true, getMetaDataCacheClassObject},
    {&CLSID_Column, "Column Class", nullptr, nullptr, "Apartment", true, getColumnClassObject},
    {&CLSID_ColumnCollection, "ColumnCollection Class", nullptr, nullptr, "Apartment", true,
     getColumnCollectionClassObject},
    {&CLSID_Schema, "Schema Class", nullptr, nullptr, "Apartment", true, getSchemaClassObject},
    {&CLSID_SchemaCollection, "SchemaCollection Class", nullptr, nullptr, "Apartment", true,
     getSchemaCollectionClassObject},
    {&CLSID_Table, "Table Class", nullptr, nullptr, "Apartment", true, getTableClassObject},
    {&CLSID_TableCollection, "TableCollection Class", nullptr, nullptr, "Apartment", true,
     getTableCollectionClassObject},
    {&CLSID_Catalog, "Catalog Class", nullptr, nullptr, "Apartment", true, getCatalogClassObject},
    {&CLSID_CatalogCollection, "CatalogCollection Class", nullptr, nullptr, "Apartment", true,
     getCatalogCollectionClassObject},
};

}  // namespace

FG_COM_SERVER_ENTRY_POINTS(kClasses, kFgAutoMetaDataCacheLib)
