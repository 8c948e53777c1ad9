#pragma once
// A condition detached from any model: an ordered vector of condition parts (FAExpressionPart
// objects of the model server) that the editors change freely and write back on confirmation.
// It is an IFAExpression, so code written against a model's condition works on it too. Its own
// members throw std::runtime_error when a server fails; the interface's members answer E_FAIL
// with error information instead.
#include <cstdint>
#include <string>

#include "FGAUTOMODELLib.h"
#include "IObjectVector.h"
#include "platform/com/comptr.h"
#include "platform/com/dispatchtable.h"

class clsExpression final : public platform::StandaloneDispatch<IFAExpression, IID_IFAExpression> {
 public:
  // A new expression with an empty vector, with the caller's one reference.
  static platform::ComPtr<clsExpression> Create();

  // The vector itself, not a copy; setting it makes the expression use that vector object.
  platform::ComPtr<IObjectVector> PartsVector() const { return parts_; }
  void PartsVector(platform::ComPtr<IObjectVector> vData);

  // Each part as its variable, operator and value, each followed by a blank, and on every part
  // but the last its logical operator and a blank; so a non-empty condition ends in two blanks
  // and the default (empty) condition gives the empty text.
  std::string Text() const;
  int32_t Count() const;
  // The very part object held at the 1-based index; null outside 1 to Count.
  platform::ComPtr<IFAExpressionPart> Parts(int32_t index) const;
  // Holds the part objects that other gives for Parts(1), Parts(2) and so on, unchanged: a model
  // condition gives detached copies, another clsExpression its own part objects.
  void Clone(IFAExpression& other);
  void AddRelationalExpr(const std::string& variable, int32_t relationalOp, const std::string& value,
                         int32_t logicalOp);

  // IFAExpression
  HRESULT AddRelationalExpr(BSTR variable, FARelationalOp relationalOp, BSTR value, FALogicalOp logicalOp) override;
  HRESULT Clear() override;
  HRESULT get_Text(BSTR* pVal) override;
  HRESULT get_Parts(int32_t Index, IFAExpressionPart** pVal) override;

 private:
  clsExpression();

  platform::ComPtr<IObjectVector> parts_;
};
