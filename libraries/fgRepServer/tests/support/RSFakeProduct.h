#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

// An in-process stand-in for the report product's objects (application, report, publisher),
// whose members can be made to fail in each way a caller must handle.
class RSFakeProduct {
 public:
  enum class Failure {
    none,
    lookup,         // GetIDsOfNames fails
    unknownId,      // GetIDsOfNames yields DISPID -1
    invoke,         // DISP_E_EXCEPTION with a description
    invokeNoText,   // a plain failing HRESULT, no exception record
    signOnRefused,  // DISP_E_EXCEPTION whose scode says the sign-on is missing or wrong
    wrongResult,    // a result of another type (RunScript: the boolean false)
  };

  struct Call {
    std::string member;
    std::vector<std::string> arguments;  // strings as text, a boolean as "true"/"false"
  };

  RSFakeProduct() = default;
  RSFakeProduct(const RSFakeProduct&) = delete;
  RSFakeProduct& operator=(const RSFakeProduct&) = delete;

  // A new application object with one reference for the caller.
  HRESULT createApplication(IDispatch** out);

  void failMember(const std::string& member, Failure failure);
  // The error text RunScript hands back.
  std::string scriptErrors;
  std::string catalogPath = "/catalogs/sales.cat";
  // What Publish writes to the PDF path (nothing at all when publishWrites is false), and a
  // temporary file it leaves beside it when leavesTemporary is set, as a run cut short may.
  std::string publishedText = "%PDF-1.4 fake\n";
  bool publishWrites = true;
  bool leavesTemporary = false;
  // Called before each invocation with the member's name (outside the fake's lock).
  std::function<void(const std::string&)> beforeCall;

  std::vector<Call> calls();
  std::vector<std::string> memberNames();
  // Objects of all fakes not yet released.
  static int32_t liveObjects();

  // Used by the fake's objects.
  Failure failureOf(const std::string& member);
  void record(Call call);

 private:
  std::mutex lock_;
  std::map<std::string, Failure> failures_;
  std::vector<Call> calls_;
};
