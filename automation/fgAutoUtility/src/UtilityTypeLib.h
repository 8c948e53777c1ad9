#pragma once
// The server's type library: the member tables of its interfaces (what IDispatch and the type
// information serve) and the library that registration writes.
#include "platform/com/dispatchtable.h"
#include "platform/com/typelib.h"

extern const platform::DispInterface kIFAUtilityTable;
extern const platform::DispInterface kIObjectVectorTable;
extern const platform::DispInterface kIFAVersionInfoTable;
extern const platform::DispInterface kIComDlgTable;
extern const platform::DispInterface kIFolderWatcherEventsTable;
extern const platform::DispInterface kIFolderWatcherTable;

extern const platform::TypeLibrary kFGAUTOUTILITYLib;
