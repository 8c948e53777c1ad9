/*
 * Shows message boxes built from string resources, turns condition operator codes into text, and
 * tests, strips or adds the DMS prefix of data source names. The prefix is read from the resources
 * at each call.
 */
#include "shell/modAppUtility.h"

#include <QApplication>

#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/modResources.h"

namespace modAppUtility {

namespace {

constexpr int32_t kDMSPrefix = 4004;

}  // namespace

int32_t ResMsgBox(int32_t id, uint32_t buttons) {
  const std::string text = modResources::LoadResString(id);
  QWidget* active = QApplication::activeWindow();
  // With no active window the box gets owner 0.
  return platform::msgbox::messageBox(
      {active != nullptr ? platform::windowHandle(active) : 0, text, modResources::LoadResString(1), buttons});
}

std::string RelationalOpText(int32_t op) {
  switch (op) {
    case 2:
      return "<>";
    case 3:
      return ">";
    case 4:
      return ">=";
    case 5:
      return "<";
    case 6:
      return "<=";
    default:
      return "=";
  }
}

std::string LogicalOpText(int32_t op) { return op == 2 ? "OR" : "AND"; }

bool IsDMSDataSource(const std::string& name) {
  const std::string prefix = modResources::LoadResString(kDMSPrefix);
  // A name shorter than the prefix compares unequal, so "DMS" alone does not count.
  return name.compare(0, prefix.size(), prefix) == 0;
}

std::string StripDMSPrefix(const std::string& name) {
  return IsDMSDataSource(name) ? name.substr(modResources::LoadResString(kDMSPrefix).size()) : name;
}

std::string AddDMSPrefix(const std::string& name) {
  // Adding twice changes nothing: "Sales" becomes "DMS:Sales" and then stays so.
  return IsDMSDataSource(name) ? name : modResources::LoadResString(kDMSPrefix) + name;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

}  // namespace modAppUtility
