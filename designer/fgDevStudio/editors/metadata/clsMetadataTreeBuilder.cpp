/*
 * Turns the cached metadata into a tree in two steps. Read copies names and object references out
 * of the COM collections into a plain Metadata value, and Fill builds the nodes from that value
 * alone. A null collection stays an empty optional, distinct from a list with no items, and ends
 * the filling when it is reached. Catalogs and schemas get a level of their own only when there
 * are at least two of them, and parents are added before children because nodes are linked by key.
 */
#include "editors/metadata/clsMetadataTreeBuilder.h"

#include "FgAutoMetaDataCacheLib.h"
#include "editors/metadata/IMetadataTree.h"
#include "platform/com/variant.h"
#include "shell/modAutomation.h"

namespace {

constexpr const char kSource[] = "modODBCUtility";

void check(HRESULT result) { modAutomation::Check(result, kSource); }

template <class I>
std::string text(I& object, HRESULT (I::*getter)(BSTR*)) {
  return modAutomation::ReadText(&object, getter, kSource);
}

// Each item of a collection's enumerator as the interface asked for, in enumeration order.
template <class I, class Collection, class Visit>
void forEach(Collection& collection, const IID& iid, Visit visit) {
  platform::ComPtr<IUnknown> enumerator;
  check(collection.get__NewEnum(enumerator.put()));
  platform::ComPtr<IEnumVARIANT> items;
  check(enumerator->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(items.put())));
  for (;;) {
    VARIANT item;
    VariantInit(&item);
    ULONG fetched = 0;
    const HRESULT result = items->Next(1, &item, &fetched);
    check(result);
    // The end of the enumeration is S_FALSE, a success code that passes the check above, so it has
    // to be tested here.
    if (result != S_OK || fetched == 0) break;
    platform::ComPtr<I> typed;
    // An item that is not an object, or is a null one, keeps this value and fails the check below
    // instead of being skipped.
    HRESULT asked = E_NOINTERFACE;
    if (item.vt == VT_DISPATCH && item.pdispVal != nullptr)
      asked = item.pdispVal->QueryInterface(iid, reinterpret_cast<void**>(typed.put()));
    // Cleared before the check so that a throw does not leak the item. The typed pointer holds its
    // own reference from QueryInterface.
    VariantClear(&item);
    check(asked);
    // The reference ends with this turn of the loop, so a visitor that keeps the object must take
    // its own through dispatchOf.
    visit(*typed.get());
  }
}

template <class I>
platform::ComPtr<IDispatch> dispatchOf(I& object) {
  // The smart pointer releases what is put into it, so the borrowed object needs one more
  // reference first.
  object.AddRef();
  platform::ComPtr<IDispatch> held;
  *held.put() = &object;
  return held;
}

std::vector<clsMetadataTreeBuilder::Column> readColumns(IColumnCollection& columns) {
  std::vector<clsMetadataTreeBuilder::Column> read;
  forEach<IColumn>(columns, IID_IColumn, [&](IColumn& column) {
    read.push_back({text(column, &IColumn::get_Name), dispatchOf(column)});
  });
  return read;
}

}  // namespace

std::vector<std::string> clsMetadataTreeBuilder::ColumnNames(IDispatch& table) {
  platform::ComPtr<ITable> typed;
  check(table.QueryInterface(IID_ITable, reinterpret_cast<void**>(typed.put())));
  platform::ComPtr<IColumnCollection> columns;
  check(typed->get_Columns(columns.put()));
  std::vector<std::string> names;
  // A table without a column collection gives an empty list, not an error.
  if (!columns) return names;
  for (const Column& column : readColumns(*columns.get())) names.push_back(column.name);
  return names;
}

// The quotes keep a dot inside a name apart from the dots that join names: "a.b" is one name,
// "a"."b" is two.
std::string clsMetadataTreeBuilder::Quoted(const std::string& name) { return "\"" + name + "\""; }

clsMetadataTreeBuilder::Metadata clsMetadataTreeBuilder::Read(IMetaDataCache& cache, bool includeColumns) {
  Metadata metadata;
  platform::ComPtr<ICatalogCollection> catalogs;
  check(cache.get_Catalogs(catalogs.put()));
  platform::ComPtr<ISchemaCollection> schemas;
  check(cache.get_Schemas(schemas.put()));
  platform::ComPtr<ITableCollection> tables;
  check(cache.get_Tables(tables.put()));
  if (catalogs) {
    // Creating the list before the loop marks the collection as present even if it turns out to be
    // empty.
    metadata.catalogs.emplace();
    forEach<ICatalog>(*catalogs.get(), IID_ICatalog, [&](ICatalog& catalog) {
      metadata.catalogs->push_back({text(catalog, &ICatalog::get_Name), dispatchOf(catalog)});
    });
  }
  if (schemas) {
    metadata.schemas.emplace();
    forEach<ISchema>(*schemas.get(), IID_ISchema, [&](ISchema& schema) {
      metadata.schemas->push_back(
          {text(schema, &ISchema::get_Catalog), text(schema, &ISchema::get_Name), dispatchOf(schema)});
    });
  }
  if (tables) {
    metadata.tables.emplace();
    forEach<ITable>(*tables.get(), IID_ITable, [&](ITable& table) {
      Table read{text(table, &ITable::get_Catalog), text(table, &ITable::get_Schema), text(table, &ITable::get_Name),
                 dispatchOf(table), std::nullopt};
      if (includeColumns) {
        platform::ComPtr<IColumnCollection> columns;
        check(table.get_Columns(columns.put()));
        // A null column collection leaves the optional empty, which addNodes treats as a reason to
        // stop.
        if (columns) read.columns = readColumns(*columns.get());
      }
      metadata.tables->push_back(std::move(read));
    });
  }
  return metadata;
}

namespace {

using Builder = clsMetadataTreeBuilder;

// The key of a schema node, which is also the parent key of its tables.
std::string schemaKey(const std::string& catalog, const std::string& schema) {
  // Catalog Sales with schema dbo gives "Sales"."dbo"; with an empty catalog name the key is just
  // "dbo".
  return catalog.empty() ? Builder::Quoted(schema) : Builder::Quoted(catalog) + "." + Builder::Quoted(schema);
}

// Adds the nodes; false at the first one that cannot be added or a missing collection.
bool addNodes(const Builder::Metadata& metadata, IMetadataTree& tree, bool includeColumns) {
  if (!metadata.catalogs) return false;
  // A single catalog gets no node, and its schemas or tables move up a level.
  const bool catalogLevel = metadata.catalogs->size() >= 2;
  if (catalogLevel) {
    for (const Builder::Catalog& catalog : *metadata.catalogs) {
      if (!tree.Add("", Builder::Quoted(catalog.name), catalog.name, Builder::kCatalogPicture, catalog.object))
        return false;
    }
  }
  if (!metadata.schemas) return false;
  const bool schemaLevel = metadata.schemas->size() >= 2;
  if (schemaLevel) {
    for (const Builder::Schema& schema : *metadata.schemas) {
      const std::string parent = catalogLevel ? Builder::Quoted(schema.catalog) : std::string();
      if (!tree.Add(parent, schemaKey(schema.catalog, schema.name), schema.name, Builder::kSchemaPicture,
                    schema.object))
        return false;
    }
  }
  if (!metadata.tables) return false;
  for (const Builder::Table& table : *metadata.tables) {
    // The key names only the levels shown, while the parent must equal a schema node's key. With
    // the one catalog Sales and schemas dbo and hr, table orders gets the key "dbo"."orders" under
    // the parent "Sales"."dbo". With neither level shown the parent stays empty and the table goes
    // to the root.
    std::string key;
    if (catalogLevel && !table.catalog.empty()) key += Builder::Quoted(table.catalog) + ".";
    if (schemaLevel && !table.schema.empty()) key += Builder::Quoted(table.schema) + ".";
    key += Builder::Quoted(table.name);
    std::string parent;
    if (schemaLevel) {
      parent = schemaKey(table.catalog, table.schema);
    } else if (catalogLevel) {
      parent = Builder::Quoted(table.catalog);
    }
    // Add refuses a repeated key or an unknown parent, and the first refusal ends the whole
    // filling, not just this table.
    if (!tree.Add(parent, key, table.name, Builder::kTablePicture, table.object)) return false;
    if (!includeColumns) continue;
    if (!table.columns) return false;
    for (const Builder::Column& column : *table.columns) {
      // The table's key starts each column's key, so equal column names in different tables do not
      // collide.
      if (!tree.Add(key, key + "." + Builder::Quoted(column.name), column.name, Builder::kColumnPicture,
                    column.object))
        return false;
    }
  }
  return true;
}

}  // namespace

void clsMetadataTreeBuilder::Fill(const Metadata& metadata, IMetadataTree& tree, bool includeColumns) {
  // The tree is hidden while it is emptied and filled, so it is not redrawn for each node.
  tree.SetVisible(false);
  tree.Clear();
  // If the filling stops early, the nodes added up to then stay and are shown.
  addNodes(metadata, tree, includeColumns);
  tree.SetVisible(true);
}
