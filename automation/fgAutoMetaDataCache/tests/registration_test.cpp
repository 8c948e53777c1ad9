// Registration through fgwregsvr, the class table's creation and aggregation rules, what the
// classes answer to QueryInterface and error-information questions, the library's exports, every
// member reached late-bound by name with the DISPID the interface fixes, and the failure
// convention through a late-bound call.
#include <string>
#include <vector>

#include "MDTypeLib.h"
#include "MetaDataTestSupport.h"
#include "platform/registry.h"

namespace mdtest {
namespace {

using platform::Registry;
constexpr auto kHKCR = Registry::Hive::ClassesRoot;

// The entries hold addresses, and tests find a class by comparing them: one picks out the catalog
// collection by &CLSID_CatalogCollection, another looks up the entry by its dispatch table. An
// entry must therefore point at the shared constants, not at copies.
struct ClassEntry {
  const CLSID* clsid;
  const IID* iid;
  const char* description;
  const platform::DispInterface* table;
};
// In the order of the registry scripts.
const ClassEntry kClasses[] = {
    {&CLSID_MetaDataCache, &IID_IMetaDataCache, "MetaDataCache Class", &kMetaDataCacheTable},
    {&CLSID_Column, &IID_IColumn, "Column Class", &kColumnTable},
    {&CLSID_ColumnCollection, &IID_IColumnCollection, "ColumnCollection Class", &kColumnCollectionTable},
    {&CLSID_Schema, &IID_ISchema, "Schema Class", &kSchemaTable},
    {&CLSID_SchemaCollection, &IID_ISchemaCollection, "SchemaCollection Class", &kSchemaCollectionTable},
    {&CLSID_Table, &IID_ITable, "Table Class", &kTableTable},
    {&CLSID_TableCollection, &IID_ITableCollection, "TableCollection Class", &kTableCollectionTable},
    {&CLSID_Catalog, &IID_ICatalog, "Catalog Class", &kCatalogTable},
    {&CLSID_CatalogCollection, &IID_ICatalogCollection, "CatalogCollection Class", &kCatalogCollectionTable},
};

// The identifiers as the metadata cache's interface documents write them out, class by class.
const std::vector<platform::comtest::WrittenIdentifier> kWrittenClasses = {
    {"MetaDataCache", "{77857525-E94C-4AB0-A348-F3B354B70865}"},
    {"Column", "{201C5274-DC3B-43C9-87F2-58CFBBAF9068}"},
    {"ColumnCollection", "{5C8BDE65-B8D6-4DFE-8D1B-21EBDC5047AF}"},
    {"Schema", "{65D1851D-3E86-4FD1-BBED-922061472B44}"},
    {"SchemaCollection", "{69B8E2D8-7C02-444E-81C2-6B7300C959A4}"},
    {"Table", "{830AFE38-B647-4721-A9AB-71E62A640CE0}"},
    {"TableCollection", "{F479C1FA-CBF6-4087-A8C2-088661B370FE}"},
    {"Catalog", "{91CADFD4-9340-4DE1-AA2B-9E94D2D4810A}"},
    {"CatalogCollection", "{4E5F5AD3-62BA-440C-869A-F900C80F8478}"},
};
// Entry i is the interface of class i in the list above. The two are paired by index, so a new
// class needs its line at the same place in both.
const std::vector<platform::comtest::WrittenIdentifier> kWrittenInterfaces = {
    {"IMetaDataCache", "{A459FD74-3B0F-4D68-BA5E-F28B670410BB}"},
    {"IColumn", "{40619F67-3F45-4AD1-B900-E65BB2DE9A73}"},
    {"IColumnCollection", "{2B1BF97D-E646-4CCE-BC70-FB0FDF6BE281}"},
    {"ISchema", "{FAF12563-2947-4295-987A-4FF9445CB04D}"},
    {"ISchemaCollection", "{81CC9880-FE3B-4013-88D2-2E8BD9BDC9D0}"},
    {"ITable", "{B99CE9A0-5890-4FC0-A1AF-444104388790}"},
    {"ITableCollection", "{D9740732-D91E-446B-B3FA-6FA6E11304D1}"},
    {"ICatalog", "{94BC06D9-3150-4A33-A71C-E375CF47ABAB}"},
    {"ICatalogCollection", "{1DB149D2-2F8D-4418-BC84-C0717A089C60}"},
};

using platform::comtest::AggregatingOuter;
using platform::comtest::classesValue;
using platform::comtest::classKey;
using platform::comtest::dispIdOf;

using Registration = MetaDataTest;

// Without a program identifier a client can create these classes by class identifier only.
// classesValue answers "<missing>" for a key that is not there.
TEST_F(Registration, EveryClassHasItsKeysAndNoProgramIdentifier) {
  for (const ClassEntry& entry : kClasses) {
    SCOPED_TRACE(entry.description);
    expectClassKeys(*entry.clsid, entry.description);
    const std::string key = classKey(*entry.clsid);
    EXPECT_EQ(classesValue(key, "ProgID"), "<missing>");
    EXPECT_EQ(classesValue(key, "VersionIndependentProgID"), "<missing>");
  }
}

TEST_F(Registration, TypeLibraryKeys) {
  const std::string library = "TypeLib\\{9521CF3E-C6B7-45A4-920D-0F6631F2143B}\\1.0";
  EXPECT_EQ(classesValue(library), "fgAutoMetaDataCache 1.0 Type Library");
  // Compared as paths, not as texts, so a repeated separator in either of them makes no
  // difference.
  EXPECT_EQ(std::filesystem::path(classesValue(library + "\\0\\win32")), std::filesystem::path(FG_METADATA_SERVER));
  for (const ClassEntry& entry : kClasses) {
    const std::string key = "Interface\\" + platform::guidToString(*entry.iid);
    // The name in the registry has to agree with the one in the dispatch table, and the help text
    // is built from it: IColumn goes with "IColumn Interface".
    EXPECT_EQ(classesValue(key), entry.table->name);
    EXPECT_EQ(classesValue(key + "\\TypeLib"), "{9521CF3E-C6B7-45A4-920D-0F6631F2143B}");
    EXPECT_EQ(std::string(entry.table->helpString), std::string(entry.table->name) + " Interface");
  }
}

TEST_F(Registration, StringResource100IsTheProjectName) { EXPECT_EQ(resourceString(100), "FgAutoMetaDataCache"); }

TEST_F(Registration, IdentifiersAreTheWrittenOnes) {
  // The identifiers are literals here instead of the constants of the headers, so a change to one
  // of those constants makes the test fail.
  platform::comtest::expectWrittenIdentifiers("{9521CF3E-C6B7-45A4-920D-0F6631F2143B}", "1.0", kWrittenClasses, kWrittenInterfaces);
  // Every class has a factory: each answers its interface under the written identifiers.
  for (size_t i = 0; i < 9; ++i)
    platform::comtest::expectCreatedAs(kWrittenClasses[i], kWrittenInterfaces[i]);
}

TEST_F(Registration, UnregistrationRemovesTheKeys) {
  // This takes away the registration that the other tests need to create their objects. The checks
  // up to the second regsvr call are non-fatal, so the keys are put back even when one of them
  // fails.
  ASSERT_EQ(regsvr("-u"), 0);
  for (const ClassEntry& entry : kClasses) {
    EXPECT_EQ(Registry::keyExists(kHKCR, classKey(*entry.clsid)), Registry::FileNotFound) << entry.description;
  }
  EXPECT_EQ(Registry::keyExists(kHKCR, "TypeLib\\{9521CF3E-C6B7-45A4-920D-0F6631F2143B}"), Registry::FileNotFound);
  ComPtr<IMetaDataCache> none;
  EXPECT_EQ(CoCreateInstance(CLSID_MetaDataCache, nullptr, CLSCTX_INPROC_SERVER, IID_IMetaDataCache,
                             reinterpret_cast<void**>(none.put())),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(regsvr(""), 0);
}

TEST_F(Registration, EveryClassIsCreatableEmptyAndAggregates) {
  for (const ClassEntry& entry : kClasses) {
    SCOPED_TRACE(entry.description);
    ComPtr<IUnknown> object;
    ASSERT_EQ(CoCreateInstance(*entry.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(object.put())),
              S_OK);
    // Each class answers to IUnknown, IDispatch and its own interface. ComPtr releases each answer
    // at the end of its round.
    for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, entry.iid}) {
      ComPtr<IUnknown> answer;
      EXPECT_EQ(object->QueryInterface(*iid, reinterpret_cast<void**>(answer.put())), S_OK);
    }
    ComPtr<ISupportErrorInfo> errorInfo;
    const HRESULT asked = object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(errorInfo.put()));
    // The one exception among the classes. It is told apart by the address of its identifier, and
    // a client must be ready for E_NOINTERFACE from it.
    if (entry.clsid == &CLSID_CatalogCollection) {
      EXPECT_EQ(asked, E_NOINTERFACE) << "the catalog collection has no error-information support";
    } else {
      ASSERT_EQ(asked, S_OK);
      EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(*entry.iid), S_OK);
      // S_FALSE is the regular answer for an interface that gives no error information, here
      // IDispatch even though the object has it.
      EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    }
    ComPtr<IUnknown> other;
    // An enumerator is a separate object handed out by get__NewEnum; the collections themselves do
    // not answer to its interface.
    EXPECT_EQ(object->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(other.put())), E_NOINTERFACE);

    AggregatingOuter outer;
    IUnknown* inner = nullptr;
    // COM lets an outer object ask for nothing but IUnknown when it creates an inner one. Asking
    // for the class's own interface is refused, and the same call with IUnknown then succeeds.
    EXPECT_EQ(
        CoCreateInstance(*entry.clsid, &outer, CLSCTX_INPROC_SERVER, *entry.iid, reinterpret_cast<void**>(&inner)),
        CLASS_E_NOAGGREGATION);
    ASSERT_EQ(
        CoCreateInstance(*entry.clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&inner)),
        S_OK);
    // The outer object needs the inner IUnknown to pass on the queries it cannot answer itself, so
    // it is set before the query that follows.
    outer.inner = inner;
    IDispatch* aggregated = nullptr;
    ASSERT_EQ(outer.QueryInterface(*entry.iid, reinterpret_cast<void**>(&aggregated)), S_OK);
    // The reference held by the aggregated pointer is counted on the outer object, which is why
    // its count is 2 here and not the inner one's.
    EXPECT_EQ(outer.refs, 2u) << "the inner object counts on the outer one";
    // The interface pointer goes first and takes its count off the outer object. The inner
    // IUnknown keeps a count of its own, and its release must bring that to 0, or the object would
    // outlive the outer one on the stack.
    aggregated->Release();
    EXPECT_EQ(inner->Release(), 0u);
  }
}

TEST_F(Registration, AnEmptyObjectMadeByItsClassIdentifier) {
  ComPtr<ITable> table;
  ASSERT_EQ(
      CoCreateInstance(CLSID_Table, nullptr, CLSCTX_INPROC_SERVER, IID_ITable, reinterpret_cast<void**>(table.put())),
      S_OK);
  // The getters share one signature, so a list of member pointers can hold them. An object that no
  // fetch has filled answers each with an empty text, not with an error.
  for (auto getter :
       {&ITable::get_Name, &ITable::get_Remarks, &ITable::get_Catalog, &ITable::get_Schema, &ITable::get_Type}) {
    EXPECT_EQ(read(table.get(), getter), "");
  }
  ComPtr<IColumnCollection> columns;
  ASSERT_EQ(table->get_Columns(columns.put()), S_OK);
  ComPtr<IColumnCollection> again;
  ASSERT_EQ(table->get_Columns(again.put()), S_OK);
  EXPECT_EQ(columns.get(), again.get()) << "the same collection every time";
  // Starts at -1, so a call that reports success without writing the count would be noticed.
  int32_t count = -1;
  EXPECT_EQ(columns->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  ComPtr<IColumn> none;
  EXPECT_EQ(columns->Item(Bstr("x"), none.put()), S_OK);
  EXPECT_FALSE(none);
  ComPtr<IUnknown> enumerator;
  ASSERT_EQ(columns->get__NewEnum(enumerator.put()), S_OK);
  ComPtr<IEnumVARIANT> items = queryAs<IEnumVARIANT>(enumerator.get(), IID_IEnumVARIANT);
  VARIANT item;
  VariantInit(&item);
  // Starts at 7 to show that Next writes 0 itself when there is nothing left. S_FALSE means that
  // fewer items came back than were asked for.
  ULONG fetched = 7;
  EXPECT_EQ(items->Next(1, &item, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
}

TEST_F(Registration, TheLibraryExportsItsFourEntryPointsOnly) {
  // The two names that begin with _Z are C++ functions in their mangled form, which includes the
  // parameter types. A changed signature of fetchOdbcMetadata therefore needs a changed text here.
  expectOnlyEntryPoints({"kFgAutoMetaDataCacheLib",
                         "_Z17fetchOdbcMetadataRK21CMetaDataFetchRequestR12IMDFetchSinkR24CFCStringLogErrorHandler",
                         "_ZN8platform16thisServerModuleEv"});
}

// Each member of each interface, found by name, has the DISPID of its table; the collections'
// Item is the default member 0 and _NewEnum is -4, whatever their place.
TEST_F(Registration, MembersByNameHaveTheirDispids) {
  struct Expected {
    const platform::DispInterface* table;
    std::vector<std::pair<const char*, DISPID>> members;
  } expected[] = {
      {&kMetaDataCacheTable,
       {{"Cancel", 2},
        {"DSN", 4},
        {"UserID", 5},
        {"Password", 6},
        {"ConnectString", 7},
        {"FetchComplete", 8},
        {"FetchedTables", 9},
        {"FetchedColumns", 10},
        {"Catalogs", 14},
        {"Schemas", 15},
        {"Tables", 16},
        {"PopulateOdbcMetadata", 18},
        {"ErrorMessage", 19},
        {"IsOdbcCached", 20},
        {"FlushCache", 21}}},
      {&kCatalogTable, {{"Name", 1}}},
      {&kSchemaTable, {{"Name", 1}, {"Catalog", 2}}},
      {&kTableTable, {{"Name", 1}, {"Columns", 2}, {"Remarks", 3}, {"Catalog", 4}, {"Schema", 5}, {"Type", 6}}},
      {&kColumnTable, {{"Name", 1}, {"Remarks", 2}, {"Type", 3}}},
      {&kCatalogCollectionTable, {{"_NewEnum", -4}, {"Item", 0}, {"Count", 1}}},
      {&kSchemaCollectionTable, {{"Item", 0}, {"Count", 1}, {"_NewEnum", -4}}},
      {&kTableCollectionTable, {{"_NewEnum", -4}, {"Item", 0}, {"Count", 1}}},
      {&kColumnCollectionTable, {{"_NewEnum", -4}, {"Item", 0}, {"Count", 1}}},
  };
  // The entry is found through the address of its dispatch table, and the object is then created
  // from the entry's class identifier.
  for (const Expected& e : expected) {
    const ClassEntry* entry = nullptr;
    for (const ClassEntry& c : kClasses) {
      if (c.table == e.table) entry = &c;
    }
    ASSERT_NE(entry, nullptr);
    ComPtr<IDispatch> object;
    ASSERT_EQ(CoCreateInstance(*entry->clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(object.put())),
              S_OK);
    // Counts the table's entries that match a listed name, not the names. A name may have more
    // than one entry, such as a getter and a putter, so the search goes on after a hit. In the end
    // the count must equal the size of the table, which makes a member that is missing from the
    // list above fail the test.
    size_t memberCount = 0;
    for (const auto& [name, id] : e.members) {
      EXPECT_EQ(dispIdOf(object.get(), name), id) << e.table->name << "." << name;
      for (const platform::DispMember& member : e.table->members) {
        if (std::string(member.name) != name) continue;
        ++memberCount;
        // Whatever is not a method is a property, be it a get or a put, and the help text must say
        // so: Count has "property Count".
        const bool property = member.kind != DISPATCH_METHOD;
        EXPECT_EQ(std::string(member.helpString), std::string(property ? "property " : "method ") + name);
      }
    }
    EXPECT_EQ(memberCount, e.table->members.size()) << e.table->name;
  }
}

TEST_F(Registration, LateBoundGettersAndPutsOfTheCache) {
  ComPtr<IDispatch> late = queryAs<IDispatch>(cache.get(), IID_IDispatch);
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = platform::toBstr("fgSource");
  // A property put passes its value as a named argument with the identifier DISPID_PROPERTYPUT.
  // That is why the parameters below hold one argument and one name for it.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS putParams = {&value, &put, 1, 1};
  // 4 is the DSN member; 8 and 14 below are FetchComplete and Catalogs, as in the table of the
  // test before.
  EXPECT_EQ(late->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYPUT, &putParams, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&value);
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  ASSERT_EQ(late->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(platform::fromBstr(result.bstrVal), "fgSource");
  // Frees the returned text before the same variant takes the next result.
  VariantClear(&result);
  // Before the first fetch the answer is false: complete means that a fetch has ended, not that
  // none is running.
  ASSERT_EQ(late->Invoke(8, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_FALSE);
  ASSERT_EQ(late->Invoke(14, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  // A missing collection still comes back typed as an object, with a null pointer in it, so a
  // late-bound client has to check the pointer and not the type.
  EXPECT_TRUE(result.vt == VT_DISPATCH && result.pdispVal == nullptr) << "no catalogs before a fetch";
  VariantClear(&result);
}

TEST_F(Registration, TheServerUnloadsOnceEveryObjectIsGone) {
  ComPtr<ITableCollection> tables;
  // The collection is created by its class identifier and does not come from the cache, so it has
  // to keep the server loaded by itself.
  ASSERT_EQ(CoCreateInstance(CLSID_TableCollection, nullptr, CLSCTX_INPROC_SERVER, IID_ITableCollection,
                             reinterpret_cast<void**>(tables.put())),
            S_OK);
  cache.reset();
  // Asks COM to unload the libraries that report no live objects. The cache is gone by now, so the
  // collection alone must hold the server back.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(serverLoaded()) << "a collection is still alive";
  tables.reset();
}

}  // namespace
}  // namespace mdtest
