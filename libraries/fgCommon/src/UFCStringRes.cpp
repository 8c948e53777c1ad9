/*
 * Looks up application and user texts in two lazily loaded tables and never reports failure to the
 * caller: a text that is not found is replaced by one that names the operation and the id.
 */
#include "UFCStringRes.h"

#include "CFCStringLibrary.h"

namespace {

// Made when the library is loaded, freed when it is unloaded.
CFCStringLibrary theAppStrings("fgwAppStrings.txt");
CFCStringLibrary theUserStrings("fgwUserStrings.txt");

// The replacement holds no "%", so it can also serve as a printf format.
std::string textOrFailure(CFCStringLibrary& library, uint32_t id, const char* operation) {
  const std::string* text = library.find(id);
  if (text != nullptr) return *text;
  return std::string("UFCStringRes::") + operation + " - Failed to load string resource [" + std::to_string(id) + "].";
}

}  // namespace

std::string UFCStringRes::getAppString(uint32_t id) { return textOrFailure(theAppStrings, id, "getAppString"); }

std::string UFCStringRes::getUserString(const IWBHttpContext&, uint32_t id) {
  return textOrFailure(theUserStrings, id, "getUserString");
}
