// The entry points of the utility server and its class table.
#include "FGAUTOUTILITYLib.h"
#include "UtilityObjects.h"
#include "UtilityTypeLib.h"
#include "platform/com/objectbase.h"
#include "platform/module.h"

FG_COM_SERVER_MODULE()

namespace {

// In the order of the registry scripts (101, 103 to 106); every class has a factory.
const platform::ServerClass kClasses[] = {
    {&CLSID_FAUtility, "FAUtility Class", nullptr, nullptr, "Apartment", false, getFAUtilityClassObject},
    {&CLSID_ObjectVector, "ObjectVector Class", nullptr, nullptr, "Apartment", true, getObjectVectorClassObject},
    {&CLSID_FAVersionInfo, "Fieldgate Version Info Class", nullptr, nullptr, "Apartment", true,
     getFAVersionInfoClassObject},
    {&CLSID_ComDlg, "Common Dialog Class", nullptr, nullptr, "Apartment", false, getComDlgClassObject},
    {&CLSID_FolderWatcher, "FolderWatcher Class", nullptr, nullptr, "Free", true, getFolderWatcherClassObject},
};

}  // namespace

FG_COM_SERVER_ENTRY_POINTS(kClasses, kFGAUTOUTILITYLib)
