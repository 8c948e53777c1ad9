/*
 * Shows an exception's text in the error dialog, under message 1024.
 */
#include "editors/modEditorErrors.h"

#include "forms/frmError.h"

namespace modEditorErrors {

void ShowUnknownError(const std::exception& failure) { frmError::Display(1, 1024, failure.what()); }

}  // namespace modEditorErrors
