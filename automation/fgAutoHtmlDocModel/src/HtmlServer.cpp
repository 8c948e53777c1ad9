// The entry points of the HTML form model server and its class table.
#include "FGAUTOHTMLDOCMODELLib.h"
#include "HtmlObjects.h"
#include "HtmlTypeLib.h"
#include "platform/com/objectbase.h"
#include "platform/module.h"

FG_COM_SERVER_MODULE()

namespace {

// In the order of the registry scripts; every class has a factory.
const platform::ServerClass kClasses[] = {
    {&CLSID_HtmlDocument, "HtmlDocument Class", nullptr, nullptr, "Apartment", true, getHtmlDocumentClassObject},
    {&CLSID_HtmlForm, "HtmlForm Class", nullptr, nullptr, "Apartment", true, getHtmlFormClassObject},
    {&CLSID_HtmlInput, "HtmlInput Class", nullptr, nullptr, "Apartment", true, getHtmlInputClassObject},
    {&CLSID_HtmlOption, "HtmlOption Class", nullptr, nullptr, "Apartment", true, getHtmlOptionClassObject},
    {&CLSID_HtmlFormCollection, "HtmlFormCollection Class", nullptr, nullptr, "Apartment", true,
     getHtmlFormCollectionClassObject},
    {&CLSID_HtmlInputCollection, "HtmlInputCollection Class", nullptr, nullptr, "Apartment", true,
     getHtmlInputCollectionClassObject},
    {&CLSID_HtmlOptionCollection, "HtmlOptionCollection Class", nullptr, nullptr, "Apartment", true,
     getHtmlOptionCollectionClassObject},
};

std::string serverFile() {
  return platform::moduleFileName(reinterpret_cast<const void*>(&getHtmlDocumentClassObject));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return platform::serverGetClassObject(kClasses, clsid, iid, out);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return platform::serverCanUnloadNow(); }

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return platform::serverRegister(kClasses, kFGAUTOHTMLDOCMODELLib, serverFile());
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return platform::serverUnregister(kClasses, kFGAUTOHTMLDOCMODELLib);
}

}
