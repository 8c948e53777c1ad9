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

}  // namespace

FG_COM_SERVER_ENTRY_POINTS(kClasses, kFGAUTOHTMLDOCMODELLib)
