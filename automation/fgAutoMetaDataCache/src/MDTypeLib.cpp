// The member tables of the server's interfaces, in place of its type library: names, DISPIDs,
// kinds, parameters and help strings, in each interface's virtual-table order.
#include "MDTypeLib.h"

#include "FgAutoMetaDataCacheLib.h"

namespace {

using platform::DispMember;
using platform::DispParam;
using platform::dispThunk;
// All parameters in these tables are inputs. A result is not listed as a parameter; the member's
// own type field gives it, as VT_DISPATCH does for Item.
constexpr uint16_t kIn = platform::PARAMFLAG_FIN;

// The value of a property put has no name, unlike the method parameters below.
const DispParam kStringValue[] = {{nullptr, VT_BSTR, kIn, nullptr}};
const DispParam kBoolValue[] = {{nullptr, VT_BOOL, kIn, nullptr}};
// Same order as the method's arguments. Automation clients may also pass them by these names, so
// renaming one breaks such calls.
const DispParam kPopulateParams[] = {{"CatalogFilter", VT_BSTR, kIn, nullptr},
                                     {"SchemaFilter", VT_BSTR, kIn, nullptr},
                                     {"TableLimit", VT_I4, kIn, nullptr},
                                     {"UnqualifiedOnly", VT_BOOL, kIn, nullptr},
                                     {"Refresh", VT_BOOL, kIn, nullptr}};
const DispParam kIsCachedParams[] = {{"DSN", VT_BSTR, kIn, nullptr}, {"UserID", VT_BSTR, kIn, nullptr}};
// The four Item methods differ only in the name of their parameter, so each has its own table.
const DispParam kCatalogNameParam[] = {{"CatalogName", VT_BSTR, kIn, nullptr}};
const DispParam kSchemaNameParam[] = {{"SchemaName", VT_BSTR, kIn, nullptr}};
const DispParam kTableNameParam[] = {{"TableName", VT_BSTR, kIn, nullptr}};
const DispParam kColumnNameParam[] = {{"ColumnName", VT_BSTR, kIn, nullptr}};

// Builds the name, the help string and the thunk from one token, so they cannot drift apart.
// FG_GET(ICatalog, Name, 1, VT_BSTR) gives "Name", "property Name" and a thunk for
// ICatalog::get_Name. For _NewEnum the pasted name is get__NewEnum, with two underscores.
#define FG_GET(I, NAME, ID, VT) \
  { #NAME, ID, DISPATCH_PROPERTYGET, {}, VT, false, "property " #NAME, dispThunk < &I::get_##NAME> }
// A put has no result, hence VT_EMPTY; its single value is described by PARAMS.
#define FG_PUT(I, NAME, ID, PARAMS) \
  { #NAME, ID, DISPATCH_PROPERTYPUT, PARAMS, VT_EMPTY, false, "property " #NAME, dispThunk < &I::put_##NAME> }

// The get and the put of a property share one DISPID and are told apart by their kind, as with 2
// for Cancel. Members with only an FG_GET row, such as FetchComplete and the three collections,
// are read-only to clients. The DISPIDs have gaps that must stay: early-bound clients have the
// numbers compiled in. Methods are written out because the macros only cover properties.
const DispMember kMetaDataCacheMembers[] = {
    FG_GET(IMetaDataCache, Cancel, 2, VT_BOOL),
    FG_PUT(IMetaDataCache, Cancel, 2, kBoolValue),
    FG_GET(IMetaDataCache, DSN, 4, VT_BSTR),
    FG_PUT(IMetaDataCache, DSN, 4, kStringValue),
    FG_GET(IMetaDataCache, UserID, 5, VT_BSTR),
    FG_PUT(IMetaDataCache, UserID, 5, kStringValue),
    FG_GET(IMetaDataCache, Password, 6, VT_BSTR),
    FG_PUT(IMetaDataCache, Password, 6, kStringValue),
    FG_GET(IMetaDataCache, ConnectString, 7, VT_BSTR),
    FG_PUT(IMetaDataCache, ConnectString, 7, kStringValue),
    FG_GET(IMetaDataCache, FetchComplete, 8, VT_BOOL),
    FG_GET(IMetaDataCache, FetchedTables, 9, VT_I4),
    FG_GET(IMetaDataCache, FetchedColumns, 10, VT_I4),
    FG_GET(IMetaDataCache, Catalogs, 14, VT_DISPATCH),
    FG_GET(IMetaDataCache, Schemas, 15, VT_DISPATCH),
    FG_GET(IMetaDataCache, Tables, 16, VT_DISPATCH),
    {"PopulateOdbcMetadata", 18, DISPATCH_METHOD, kPopulateParams, VT_EMPTY, false, "method PopulateOdbcMetadata",
     dispThunk<&IMetaDataCache::PopulateOdbcMetadata>},
    FG_GET(IMetaDataCache, ErrorMessage, 19, VT_BSTR),
    {"IsOdbcCached", 20, DISPATCH_METHOD, kIsCachedParams, VT_BOOL, false, "method IsOdbcCached",
     dispThunk<&IMetaDataCache::IsOdbcCached>},
    {"FlushCache",
     21,
     DISPATCH_METHOD,
     {},
     VT_EMPTY,
     false,
     "method FlushCache",
     dispThunk<&IMetaDataCache::FlushCache>},
};

// The DISPIDs -4 and 0 are fixed by Automation: -4 is the enumerator that For Each asks for, and 0
// marks the default member, so that a script can write collection("name") without naming Item.
const DispMember kCatalogCollectionMembers[] = {
    FG_GET(ICatalogCollection, _NewEnum, -4, VT_UNKNOWN),
    {"Item", 0, DISPATCH_METHOD, kCatalogNameParam, VT_DISPATCH, false, "method Item",
     dispThunk<&ICatalogCollection::Item>},
    FG_GET(ICatalogCollection, Count, 1, VT_I4),
};
const DispMember kCatalogMembers[] = {
    FG_GET(ICatalog, Name, 1, VT_BSTR),
};
// Here _NewEnum comes last, while the other three collections have it first. The rows follow the
// interface's virtual table, so they must not be sorted to look alike.
const DispMember kSchemaCollectionMembers[] = {
    {"Item", 0, DISPATCH_METHOD, kSchemaNameParam, VT_DISPATCH, false, "method Item",
     dispThunk<&ISchemaCollection::Item>},
    FG_GET(ISchemaCollection, Count, 1, VT_I4),
    FG_GET(ISchemaCollection, _NewEnum, -4, VT_UNKNOWN),
};
// Catalog is the catalog's name as text, not a catalog object.
const DispMember kSchemaMembers[] = {
    FG_GET(ISchema, Name, 1, VT_BSTR),
    FG_GET(ISchema, Catalog, 2, VT_BSTR),
};
const DispMember kTableCollectionMembers[] = {
    FG_GET(ITableCollection, _NewEnum, -4, VT_UNKNOWN),
    {"Item", 0, DISPATCH_METHOD, kTableNameParam, VT_DISPATCH, false, "method Item",
     dispThunk<&ITableCollection::Item>},
    FG_GET(ITableCollection, Count, 1, VT_I4),
};
// Columns is the one member here that returns an object, the table's own column collection; the
// others return text.
const DispMember kTableMembers[] = {
    FG_GET(ITable, Name, 1, VT_BSTR),    FG_GET(ITable, Columns, 2, VT_DISPATCH), FG_GET(ITable, Remarks, 3, VT_BSTR),
    FG_GET(ITable, Catalog, 4, VT_BSTR), FG_GET(ITable, Schema, 5, VT_BSTR),      FG_GET(ITable, Type, 6, VT_BSTR),
};
const DispMember kColumnCollectionMembers[] = {
    FG_GET(IColumnCollection, _NewEnum, -4, VT_UNKNOWN),
    {"Item", 0, DISPATCH_METHOD, kColumnNameParam, VT_DISPATCH, false, "method Item",
     dispThunk<&IColumnCollection::Item>},
    FG_GET(IColumnCollection, Count, 1, VT_I4),
};
// The numbers are particular to each interface: Remarks is 2 and Type is 3 here, but 3 and 6 in
// ITable. A DISPID looked up on one interface must not be used on the other.
const DispMember kColumnMembers[] = {
    FG_GET(IColumn, Name, 1, VT_BSTR),
    FG_GET(IColumn, Remarks, 2, VT_BSTR),
    FG_GET(IColumn, Type, 3, VT_BSTR),
};

#undef FG_GET
#undef FG_PUT

}  // namespace

// These tables stand outside the unnamed namespace because other sources use them: the
// constructors in MDObjects.h hand them to AutomationObject. A const at namespace scope is local
// to its source by default, so each needs its extern declaration from MDTypeLib.h.
const platform::DispInterface kMetaDataCacheTable = {"IMetaDataCache", &IID_IMetaDataCache, "IMetaDataCache Interface",
                                                     kMetaDataCacheMembers};
const platform::DispInterface kCatalogCollectionTable = {"ICatalogCollection", &IID_ICatalogCollection,
                                                         "ICatalogCollection Interface", kCatalogCollectionMembers};
const platform::DispInterface kCatalogTable = {"ICatalog", &IID_ICatalog, "ICatalog Interface", kCatalogMembers};
const platform::DispInterface kSchemaCollectionTable = {"ISchemaCollection", &IID_ISchemaCollection,
                                                        "ISchemaCollection Interface", kSchemaCollectionMembers};
const platform::DispInterface kSchemaTable = {"ISchema", &IID_ISchema, "ISchema Interface", kSchemaMembers};
const platform::DispInterface kTableCollectionTable = {"ITableCollection", &IID_ITableCollection,
                                                       "ITableCollection Interface", kTableCollectionMembers};
// Used by CTable, as kTableCollectionTable is by CTableCollection; the two names are easily
// confused.
const platform::DispInterface kTableTable = {"ITable", &IID_ITable, "ITable Interface", kTableMembers};
const platform::DispInterface kColumnCollectionTable = {"IColumnCollection", &IID_IColumnCollection,
                                                        "IColumnCollection Interface", kColumnCollectionMembers};
const platform::DispInterface kColumnTable = {"IColumn", &IID_IColumn, "IColumn Interface", kColumnMembers};

namespace {

// In the library's order.
const platform::TypeLibInterface kInterfaces[] = {
    {&kMetaDataCacheTable, platform::kDualInterfaceFlags}, {&kCatalogCollectionTable, platform::kDualInterfaceFlags},
    {&kCatalogTable, platform::kDualInterfaceFlags},       {&kSchemaCollectionTable, platform::kDualInterfaceFlags},
    {&kSchemaTable, platform::kDualInterfaceFlags},        {&kTableCollectionTable, platform::kDualInterfaceFlags},
    {&kTableTable, platform::kDualInterfaceFlags},         {&kColumnCollectionTable, platform::kDualInterfaceFlags},
    {&kColumnTable, platform::kDualInterfaceFlags},
};

}  // namespace

// Ties the nine interfaces together for the server's entry points, which receive this object
// beside the class table in MDServer.cpp. A new interface needs a member table, a DispInterface
// and a row in kInterfaces; without that row it is not part of the library described here.
const platform::TypeLibrary kFgAutoMetaDataCacheLib = {"FgAutoMetaDataCacheLib",
                                                       &LIBID_FgAutoMetaDataCacheLib,
                                                       1,
                                                       0,
                                                       0,
                                                       "fgAutoMetaDataCache 1.0 Type Library",
                                                       kInterfaces,
                                                       {}};
