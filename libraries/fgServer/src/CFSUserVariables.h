#pragma once

#include <string>
#include <vector>

class CWBHttpRequest;

// The values the browser user has entered so far: the request parameters of a name or, when the
// request has none, the carried hidden fields "fgus_" + name. A fresh value hides the carried one.
class CFSUserVariables {
 public:
  explicit CFSUserVariables(CWBHttpRequest& request) : request_(request) {}

  // Appends the values in arrival order; true when at least one was found.
  bool getValues(const std::string& name, std::vector<std::string>& out) const;

 private:
  CWBHttpRequest& request_;
};
