#pragma once
// How the editors' handlers report a failure: the error dialog with message 1024 "Unknown error
// occurred." and the failure's description as details.
#include <exception>

namespace modEditorErrors {

void ShowUnknownError(const std::exception& failure);

// Runs the action; a failure is shown as above. False when it failed.
template <class Action>
bool Guarded(Action&& action) {
  try {
    action();
    return true;
  } catch (const std::exception& failure) {
    ShowUnknownError(failure);
    return false;
  }
}

}  // namespace modEditorErrors
