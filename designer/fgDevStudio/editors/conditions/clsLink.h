#pragma once
// A link detached from any model: from-page, to-page and a condition of its own (clsExpression).
// It is an IFALink, so code written against a model's link works on it too. Nothing it holds
// reaches a model; its own members throw std::runtime_error when a server fails.
#include <string>

#include "FGAUTOMODELLib.h"
#include "editors/conditions/clsExpression.h"
#include "platform/com/comptr.h"
#include "platform/com/dispatchtable.h"

class clsLink final : public platform::StandaloneDispatch<IFALink, IID_IFALink> {
 public:
  // A new link with nothing set, with the caller's one reference.
  static platform::ComPtr<clsLink> Create();

  std::string FromPage;
  std::string ToPage;

  // The held condition, null until one is set.
  platform::ComPtr<clsExpression> Condition() const { return condition_; }
  // Holds a new clsExpression that is a clone of rExpression.
  void Condition(IFAExpression& rExpression);
  // FromPage, ToPage and a clone of the condition of a model link or another clsLink.
  void Clone(IFALink& rAnotherLink);

  // IFALink
  HRESULT get_FromPage(BSTR* pVal) override;
  HRESULT get_ToPage(BSTR* pVal) override;
  HRESULT get_Condition(IFAExpression** pVal) override;

 private:
  clsLink();

  platform::ComPtr<clsExpression> condition_;
};
