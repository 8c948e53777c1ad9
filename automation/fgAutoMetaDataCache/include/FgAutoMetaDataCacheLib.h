#pragma once
// Everything a client of the metadata cache server needs: the type library's identifier and every
// interface with its class identifier. Clients create MetaDataCache by class identifier; the
// collections and items come from its fetches.
#include "ICatalog.h"
#include "ICatalogCollection.h"
#include "IColumn.h"
#include "IColumnCollection.h"
#include "IMetaDataCache.h"
#include "ISchema.h"
#include "ISchemaCollection.h"
#include "ITable.h"
#include "ITableCollection.h"

// {9521CF3E-C6B7-45A4-920D-0F6631F2143B}, version 1.0
inline const GUID LIBID_FgAutoMetaDataCacheLib = {
    0x9521CF3E, 0xC6B7, 0x45A4, {0x92, 0x0D, 0x0F, 0x66, 0x31, 0xF2, 0x14, 0x3B}};
