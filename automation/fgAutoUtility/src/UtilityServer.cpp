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

std::string serverFile() { return platform::moduleFileName(reinterpret_cast<const void*>(&getFAUtilityClassObject)); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return platform::serverGetClassObject(kClasses, clsid, iid, out);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return platform::serverCanUnloadNow(); }

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return platform::serverRegister(kClasses, kFGAUTOUTILITYLib, serverFile());
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return platform::serverUnregister(kClasses, kFGAUTOUTILITYLib);
}

}
