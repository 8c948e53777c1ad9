// The entry points of the model server and its class table.
#include <string>

#include "FAObjects.h"
#include "FATypeLib.h"
#include "FGAUTOMODELLib.h"
#include "platform/com/objectbase.h"
#include "platform/module.h"

// Stands at file scope, outside the unnamed namespace that holds the class table.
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

}  // namespace

// Needs the finished class table above. Of its rows, FAModel and FAExpressionPart name a class
// object function; the others carry null, as their objects are reached through a model. A new
// class for clients to create needs such a function, declared in FAObjects.h, while an inner class
// needs just a row. The "Apartment" model keeps an object's calls on the thread that created it,
// which is why members such as the lazily made block collection take no lock.
FG_COM_SERVER_ENTRY_POINTS(kClasses, kFGAUTOMODELLib)
