#pragma once

#include <string>
#include <vector>

class CFSRequest;
class CFSTagOutput;

// The nine run-time page tags. Each writes its output into the caller's CFSTagOutput, which
// decides how the texts taken from the request are made safe where the output lands.
class CFSTagHandler {
 public:
  explicit CFSTagHandler(CFSRequest& request) : request_(&request) {}

  // False after reporting why; out then holds a partial output that must not be used.
  bool handle(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);

 private:
  bool readStrings(const std::string& name, const std::vector<std::string>& arguments, size_t count,
                   std::vector<std::string>& values);
  bool appendValue(CFSTagOutput& out, const std::string& name, const std::string& value);

  bool getFinalAction(CFSTagOutput& out, const std::string& name);
  bool getServerVar(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);
  bool getUserVar(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);
  bool runDynamo(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);
  bool getCookieVar(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);
  bool formatUserVar(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);
  bool ifUserVar(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);
  bool testContext(CFSTagOutput& out, const std::string& name);

  CFSRequest* request_;
};
