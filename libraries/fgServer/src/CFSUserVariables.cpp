/*
 * Looks a user variable up in the request's parameter list, under its own name first and under the
 * prefixed name second.
 */
#include "CFSUserVariables.h"

#include "CWBHttpRequest.h"
#include "UFSServerObjects.h"

namespace {

bool appendAll(const CWBHttpRequest::List& list, const std::string& name, std::vector<std::string>& out) {
  const auto range = list.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
  return range.first != range.second;
}

}  // namespace

bool CFSUserVariables::getValues(const std::string& name, std::vector<std::string>& out) const {
  const CWBHttpRequest::List& parameters = request_.getParameters();
  // With Age=5 and fgus_Age=4 both sent, only 5 is appended.
  if (appendAll(parameters, name, out)) return true;
  return appendAll(parameters, FS_USER_PREFIX + name, out);
}
