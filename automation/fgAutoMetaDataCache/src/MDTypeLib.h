#pragma once
// The server's type library: the member table of each interface (what IDispatch serves) and the
// library that registration writes.
#include "platform/com/dispatchtable.h"
#include "platform/com/typelib.h"

extern const platform::DispInterface kMetaDataCacheTable;
extern const platform::DispInterface kCatalogCollectionTable;
extern const platform::DispInterface kCatalogTable;
extern const platform::DispInterface kSchemaCollectionTable;
extern const platform::DispInterface kSchemaTable;
extern const platform::DispInterface kTableCollectionTable;
extern const platform::DispInterface kTableTable;
extern const platform::DispInterface kColumnCollectionTable;
extern const platform::DispInterface kColumnTable;

extern const platform::TypeLibrary kFgAutoMetaDataCacheLib;
