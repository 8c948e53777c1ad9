/*
 * Feeds the request's hidden state fields and the output of its run-time tags into the page being
 * generated.
 */
#include "CFSPageGenerator.h"

#include "CFSRequest.h"

CFSPageGenerator::CFSPageGenerator(CFSRequest& request)
    : AFSPageGenerator(request.getRequest(), request.getErrorHandler()), request_(&request) {}

bool CFSPageGenerator::onFormEnd() {
  std::string fields;
  request_->getState().writeHiddenFields(fields);
  write(fields);
  return true;
}

bool CFSPageGenerator::onTag(const std::string& name, const std::vector<std::string>& arguments) {
  std::string output;
  // The tag's output is written only when handleTag() succeeds, so a failed tag adds no partial
  // text.
  if (!request_->handleTag(output, name, arguments, false)) return false;
  write(output);
  return true;
}
