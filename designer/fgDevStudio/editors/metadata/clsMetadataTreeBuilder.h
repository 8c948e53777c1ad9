#pragma once
// The metadata tree of one data source: what the cache object holds for its current data source
// and user, read into plain lists, and the nodes made from them. A level of catalogs or schemas
// is shown only when it has two or more items; every node is keyed by the quoted names of its
// levels that are shown, joined by full stops.
#include <optional>
#include <string>
#include <vector>

#include "platform/com/comptr.h"
#include "platform/com/dispatch.h"

class IMetaDataCache;
class IMetadataTree;

class clsMetadataTreeBuilder {
 public:
  enum Picture : int32_t { kCatalogPicture = 1, kSchemaPicture = 2, kTablePicture = 3, kColumnPicture = 4 };

  struct Catalog {
    std::string name;
    platform::ComPtr<IDispatch> object;
  };
  struct Schema {
    std::string catalog;
    std::string name;
    platform::ComPtr<IDispatch> object;
  };
  struct Column {
    std::string name;
    platform::ComPtr<IDispatch> object;
  };
  struct Table {
    std::string catalog;
    std::string schema;
    std::string name;
    platform::ComPtr<IDispatch> object;
    // Nothing when the table gave no column collection.
    std::optional<std::vector<Column>> columns;
  };
  // A collection the cache did not give is nothing.
  struct Metadata {
    std::optional<std::vector<Catalog>> catalogs;
    std::optional<std::vector<Schema>> schemas;
    std::optional<std::vector<Table>> tables;
  };

  // The collections of the cache's current data source and user; the columns only when asked.
  // Throws RaisedError when a call to the cache fails.
  static Metadata Read(IMetaDataCache& cache, bool includeColumns);
  // Hides the tree, empties it, adds the nodes level by level and shows it again. The first node
  // that cannot be added (its key taken, its parent missing) or a missing collection ends the
  // adding, leaving the nodes added so far.
  static void Fill(const Metadata& metadata, IMetadataTree& tree, bool includeColumns);

  // The names of a table's columns in the collection's order; none without a collection. Throws
  // RaisedError when a call fails.
  static std::vector<std::string> ColumnNames(IDispatch& table);

  // The name between two double quotes; a double quote inside it stays as it is.
  static std::string Quoted(const std::string& name);
};
