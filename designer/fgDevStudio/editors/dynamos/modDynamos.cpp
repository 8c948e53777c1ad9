/*
 * Reaches the dynamo collection through the application's model and its dynamo manager, and finds
 * or removes dynamos by name. Each COM result goes through modAutomation::Check, which turns a
 * failure into an exception.
 */
#include "editors/dynamos/modDynamos.h"

#include "editors/IEditorsApplication.h"
#include "shell/modAutomation.h"

using platform::ComPtr;

namespace modDynamos {

ComPtr<IFADynamoCollection> Dynamos(IEditorsApplication& application) {
  ComPtr<IFAModel> model = application.Model();
  ComPtr<IFADynamoMgr> manager;
  modAutomation::Check(model->get_DynamoMgr(manager.put()));
  ComPtr<IFADynamoCollection> dynamos;
  modAutomation::Check(manager->get_Dynamos(dynamos.put()));
  return dynamos;
}

ComPtr<IFADynamo> Item(IFADynamoCollection& dynamos, const std::string& name) {
  ComPtr<IFADynamo> dynamo;
  BSTR text = platform::toBstr(name);
  const HRESULT hr = dynamos.Item(text, dynamo.put());
  // Freed before the result is checked, because Check can throw and the string would then leak.
  SysFreeString(text);
  modAutomation::Check(hr);
  return dynamo;
}

void Remove(IFADynamoCollection& dynamos, const std::string& name) {
  BSTR text = platform::toBstr(name);
  const HRESULT hr = dynamos.Remove(text);
  SysFreeString(text);
  modAutomation::Check(hr);
}

}  // namespace modDynamos
