/*
 * Keeps the error dialog's fold state and works out its heights in twips, without touching a
 * widget.
 */
#include "forms/frmErrorState.h"

#include "resources/designerIcons.h"
#include "shell/modResources.h"

int32_t frmErrorState::PictureOf(int32_t msgType) {
  switch (msgType) {
    case 1: return designerIcons::kError;
    case 2: return designerIcons::kWarning;
    case 3: return designerIcons::kInformation;
    default: return 0;
  }
}

int32_t frmErrorState::BeginDisplay(int32_t height, int32_t clientHeight) {
  collapsed_ = false;
  fullHeight_ = height;
  return ToggleDetails(clientHeight);
}

int32_t frmErrorState::ToggleDetails(int32_t clientHeight) {
  collapsed_ = !collapsed_;
  if (!collapsed_) return fullHeight_;
  // With full and client height both 4620 and the line at 1850, this gives 4620 - 2770 = 1850.
  return fullHeight_ - (clientHeight - kLblLine.top);
}

std::string frmErrorState::DetailsCaption() const {
  return "   " + modResources::LoadResString(2059) + (collapsed_ ? " >>" : " <<");
}
