#include "shell/modAppUtility.h"

#include <QApplication>

#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/modResources.h"

namespace modAppUtility {

int32_t ResMsgBox(int32_t id, uint32_t buttons) {
  const std::string text = modResources::LoadResString(id);
  QWidget* active = QApplication::activeWindow();
  return platform::msgbox::messageBox(
      {active != nullptr ? platform::windowHandle(active) : 0, text, modResources::LoadResString(1), buttons});
}

}  // namespace modAppUtility
