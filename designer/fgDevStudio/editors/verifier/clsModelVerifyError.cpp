/*
 * Compares two findings field by field, so separately made objects with equal contents match.
 */
#include "editors/verifier/clsModelVerifyError.h"

bool clsModelVerifyError::SameAs(const clsModelVerifyError& other) const {
  return Context == other.Context && ErrorText == other.ErrorText && Severity == other.Severity &&
         HelpID == other.HelpID;
}
