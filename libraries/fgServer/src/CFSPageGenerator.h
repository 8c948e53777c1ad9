#pragma once

#include <string>
#include <vector>

#include "AFSPageGenerator.h"

class CFSRequest;

// The request's page generator: run-time tags become their output and every form gets the
// request's hidden state fields before its end.
class CFSPageGenerator : public AFSPageGenerator {
 public:
  explicit CFSPageGenerator(CFSRequest& request);
  ~CFSPageGenerator() = default;

 protected:
  bool onBodyStart() override { return true; }
  bool onBodyEnd() override { return true; }
  bool onFormStart() override { return true; }
  bool onFormEnd() override;
  bool onTag(const std::string& name, const std::vector<std::string>& arguments) override;

 private:
  CFSRequest* request_;
};
