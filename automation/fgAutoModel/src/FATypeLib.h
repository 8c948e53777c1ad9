#pragma once
// The server's type library: the member table of each interface (what IDispatch serves) and the
// library that registration writes.
#include "platform/com/dispatchtable.h"
#include "platform/com/typelib.h"

extern const platform::DispInterface kFAModelTable;
extern const platform::DispInterface kFAPageTable;
extern const platform::DispInterface kFAPageCollectionTable;
extern const platform::DispInterface kFALinkTable;
extern const platform::DispInterface kFALinkCollectionTable;
extern const platform::DispInterface kFAExpressionTable;
extern const platform::DispInterface kFAExpressionPartTable;
extern const platform::DispInterface kFAScriptBlockTable;
extern const platform::DispInterface kFAScriptMgrTable;
extern const platform::DispInterface kFAScriptBlockCollectionTable;
extern const platform::DispInterface kFADynamoMgrTable;
extern const platform::DispInterface kFADynamoCollectionTable;
extern const platform::DispInterface kFADynamoTable;

extern const platform::TypeLibrary kFGAUTOMODELLib;
