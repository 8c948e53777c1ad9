// The entry points of the model server and its class table.
#include <string>

#include "FAObjects.h"
#include "FATypeLib.h"
#include "FGAUTOMODELLib.h"
#include "platform/com/objectbase.h"
#include "platform/module.h"

FG_COM_SERVER_MODULE()

namespace {

// In the order of the server's registry scripts; only FAModel and FAExpressionPart are made for
// clients.
const platform::ServerClass kClasses[] = {
    {&CLSID_FAModel, "Fieldgate Model", kFAModelProgId, "KestrinFieldgate.Model", "Apartment", true,
     getFAModelClassObject},
    {&CLSID_FAPage, "Fieldgate Page", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_FAPageCollection, "Fieldgate PageCollection", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_FALink, "Fieldgate Link", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_FALinkCollection, "Fieldgate LinkCollection", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_FAExpression, "Fieldgate Expression", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_FAScriptBlock, "Fieldgate ScriptBlock", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_FAScriptMgr, "Fieldgate ScriptManager", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_FAScriptBlockCollection, "Fieldgate ScriptBlockCollection", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_FAExpressionPart, "Fieldgate ExpressionPart", nullptr, nullptr, "Apartment", true,
     getFAExpressionPartClassObject},
    {&CLSID_FADynamoMgr, "Fieldgate DynamoManager", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_FADynamoCollection, "Fieldgate DynamoCollection", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_FADynamo, "Fieldgate Dynamo", nullptr, nullptr, "Apartment", true, nullptr},
};

std::string serverFile() { return platform::moduleFileName(reinterpret_cast<const void*>(&getFAModelClassObject)); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return platform::serverGetClassObject(kClasses, clsid, iid, out);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return platform::serverCanUnloadNow(); }

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return platform::serverRegister(kClasses, kFGAUTOMODELLib, serverFile());
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return platform::serverUnregister(kClasses, kFGAUTOMODELLib);
}
}
