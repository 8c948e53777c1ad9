#pragma once
// The class factories of the server's five classes.
#include "platform/com/guid.h"

HRESULT getFAUtilityClassObject(REFIID iid, void** out);
HRESULT getObjectVectorClassObject(REFIID iid, void** out);
HRESULT getFAVersionInfoClassObject(REFIID iid, void** out);
HRESULT getComDlgClassObject(REFIID iid, void** out);
HRESULT getFolderWatcherClassObject(REFIID iid, void** out);
