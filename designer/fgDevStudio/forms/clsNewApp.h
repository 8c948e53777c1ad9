#pragma once
// What the new-application and application-properties dialogs decide, without their windows: the
// rule that keeps the location's last folder in step with the name, the characters the name box
// swallows, the checks before a new application is accepted, and the model's statistics.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class IFAModel;

namespace clsNewApp {

// The location after the name changed from previousName to newName: a location that ends with
// "/" and the previous name has that last part replaced; any other gets "/" (when it has none)
// and the new name appended.
std::string NameRule(const std::string& location, const std::string& previousName, const std::string& newName);

// The characters typed into the name that are swallowed.
bool IsSwallowedNameCharacter(char32_t character);

// The location offered when the caller gives none: the default application folder setting, else
// the program's folder and "Apps".
std::string InitialLocation(const std::string& location, const std::string& defaultAppFolder,
                            const std::string& programFolder);

// The lines of the checks that fail (strings 1046 to 1048, each followed by two CR LF), in their
// order; empty when the application may be made there.
std::string FailedChecks(const std::string& name, const std::string& location);
// The message box's text for failed checks.
std::string RefusalText(const std::string& failedChecks);

// The statistics rows (name, value) of a model: pages, links, scripts, dynamos.
std::vector<std::pair<std::string, std::string>> Statistics(IFAModel& model);

}  // namespace clsNewApp
