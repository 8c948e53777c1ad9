#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CFSRequestErrorHandler.h"
#include "CFSRequestState.h"

class CWBHttpRequest;
class IFGExpression;
class IFGModel;
class IFGPage;
class IFSModelEntry;

// The application request being served, made on the stack of UFSServer_ProcessRequest and used
// by its thread only. It is the error handler of every operation of the request.
class CFSRequest {
 public:
  explicit CFSRequest(CWBHttpRequest& request);
  // Writes out the collected errors, then gives the model entry back. Never throws.
  ~CFSRequest();
  CFSRequest(const CFSRequest&) = delete;
  CFSRequest& operator=(const CFSRequest&) = delete;

  // Serves the request; true when the whole reply was written.
  bool process();

  ICOErrorHandler& getErrorHandler() { return errorHandler_; }
  CFSRequestState& getState() { return state_; }
  const CFSRequestState& getState() const { return state_; }
  CWBHttpRequest& getRequest() { return *request_; }
  // Null until the cache gave the request its model.
  IFSModelEntry* getModelEntry() const { return modelEntry_; }
  // The entry's model; only valid while getModelEntry() is not null.
  const IFGModel& getModel() const;
  // The user string shown by the GetErrorMsg tag; empty but on the error page.
  const std::string& getErrorMessage() const { return errorMessage_; }

  // Next-page selection: null after reporting why; on success the state's current page is the
  // chosen page's name.
  const IFGPage* findNextPage();
  // Parts combine strictly left to right; a condition without parts holds.
  bool evaluateCondition(const IFGExpression& condition);
  // One part: an integer, else a number, else a string comparison of every value of the user
  // variable with the literal; true at the first value that satisfies op.
  bool comparePart(const std::string& variable, int32_t relationalOp, const std::string& literal);

  // The exit page's report script, enciphered and signed into the state, which becomes final.
  // False after reporting why; the state is then unchanged.
  bool buildReportScript();

  // The output of one run-time page tag; false after reporting why. sqlMode doubles single quotes
  // of every value taken from the request.
  bool handleTag(std::string& out, const std::string& name, const std::vector<std::string>& arguments,
                 bool sqlMode);

  // Replies through the model's error page, or the plain page when there is none that works.
  bool writeErrorPage(uint32_t messageId);
  // CR LF, user string messageId (2 for 0), CR LF.
  bool writePlainErrorPage(uint32_t messageId);

  // Event log always, a notification as well in test mode; nothing when nothing was collected.
  void reportErrors();

  // "Report Servers": the hosts besides the request's own that a final action may name.
  const std::vector<std::string>& getReportServers() const { return reportServers_; }

  // About how much memory the request's parameters and its largest page took.
  size_t transientBytes();

 private:
  bool serve();
  bool sendPage(const std::string& pageFile);
  bool writeFailureReply();
  // False after reporting that the hidden fields of the state exceed "Max Echoed State Bytes".
  bool echoedStateFits();
  std::string pageFilePath(const IFGPage& page) const;

  CFSRequestErrorHandler errorHandler_;
  CFSRequestState state_;
  CWBHttpRequest* request_;
  std::string errorMessage_;
  IFSModelEntry* modelEntry_ = nullptr;
  size_t pageBytes_ = 0;
  std::vector<std::string> reportServers_;
  uint32_t maxEchoedStateBytes_ = 0;
};
