/*
 * Keeps one factory, empty at first, and makes each main window through it, or a placeholder while
 * it is empty.
 */
#include "shell/IMainWindow.h"

#include "shell/PlaceholderMainWindow.h"

namespace {

MainWindowFactory& registeredFactory() {
  static MainWindowFactory factory;
  return factory;
}

}  // namespace

void RegisterMainWindowFactory(MainWindowFactory factory) { registeredFactory() = std::move(factory); }

std::unique_ptr<IMainWindow> MakeMainWindow() {
  if (registeredFactory()) return registeredFactory()();
  return std::make_unique<PlaceholderMainWindow>();
}
