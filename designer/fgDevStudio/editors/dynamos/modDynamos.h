#pragma once
// The open model's dynamos as the dynamo editors reach them; failed calls raise RaisedError.
#include <string>

#include "FGAUTOMODELLib.h"
#include "platform/com/comptr.h"

class IEditorsApplication;

namespace modDynamos {

// The dynamo collection of the application's model.
platform::ComPtr<IFADynamoCollection> Dynamos(IEditorsApplication& application);
// The dynamo of that name (letter case ignored); null when there is none.
platform::ComPtr<IFADynamo> Item(IFADynamoCollection& dynamos, const std::string& name);
void Remove(IFADynamoCollection& dynamos, const std::string& name);

}  // namespace modDynamos
