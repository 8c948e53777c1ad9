#pragma once
// Test support: loads the parser plug-in by path as its real caller does, and records what the
// parser hands to the four handlers and to the error handler, in one ordered event list.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ICOErrorHandler.h"
#include "IFGCmdParser.h"
#include "IFGColumnTitleCmdHandler.h"
#include "IFGQueryCmdHandler.h"
#include "IFGReportCmdHandler.h"
#include "IFGReportObjectCmdHandler.h"
#include "platform/module.h"

namespace cmdparser_test {

// Thrown by a handler told to throw; the tests check that it reaches the caller unchanged.
struct HandlerFailure : std::runtime_error {
  HandlerFailure() : std::runtime_error("handler failure") {}
};

// Events: a handler call is "R.Op(a|b)" (R report, O report object, Q query, T column title;
// the object name first for O, Q and T); an error line is "!" followed by the line.
class Recorder final : public IFGReportCmdHandler,
                       public IFGReportObjectCmdHandler,
                       public IFGQueryCmdHandler,
                       public ICOErrorHandler {
 public:
  std::vector<std::string> events;
  std::set<std::string> refused;  // "Q.AddColumn": that operation returns false
  std::string throwing;           // that operation throws HandlerFailure
  std::function<void(const std::string&)> onCall;  // runs inside every handler call
  bool badNotification = false;  // a notification with another severity or a context

  bool notify(const char* message, Severity severity, ICOErrorContext* context) override {
    if (severity != ecoError || context != nullptr) badNotification = true;
    events.push_back(std::string("!") + message);
    return true;
  }

  bool AddDataItem(const char* a, const char* b) override { return call("R.AddDataItem", {a, b}); }
  bool RemoveReportObject(const char* a) override { return call("R.RemoveReportObject", {a}); }
  bool ApplyTemplate(const char* a) override { return call("R.ApplyTemplate", {a}); }
  bool SetPrimaryFrame(const char* a) override { return call("R.SetPrimaryFrame", {a}); }
  bool SetListInsertCursor(int n) override {
    return call("R.SetListInsertCursor", {std::to_string(n)});
  }

  bool ApplyStyle(const char* n, const char* a) override { return call("O.ApplyStyle", {n, a}); }
  bool AddConditionalFormat(const char* n, const char* a, const char* b) override {
    return call("O.AddConditionalFormat", {n, a, b});
  }
  bool VerticalAlign(const char* n, const char* a) override {
    return call("O.VerticalAlign", {n, a});
  }
  bool HorizontalAlign(const char* n, const char* a) override {
    return call("O.HorizontalAlign", {n, a});
  }
  bool HorizontalAlignToColumn(const char* n, const char* a, const char* b) override {
    return call("O.HorizontalAlignToColumn", {n, a, b});
  }

  bool AddColumn(const char* n, const char* a, const char* b) override {
    return call("Q.AddColumn", {n, a, b});
  }
  bool RemoveColumn(const char* n, const char* a) override { return call("Q.RemoveColumn", {n, a}); }
  bool AndFilterBy(const char* n, const char* a) override { return call("Q.AndFilterBy", {n, a}); }
  bool OrFilterBy(const char* n, const char* a) override { return call("Q.OrFilterBy", {n, a}); }
  bool AndSummaryFilterBy(const char* n, const char* a) override {
    return call("Q.AndSummaryFilterBy", {n, a});
  }
  bool OrSummaryFilterBy(const char* n, const char* a) override {
    return call("Q.OrSummaryFilterBy", {n, a});
  }
  bool SortBy(const char* n, const char* a, const char* b) override {
    return call("Q.SortBy", {n, a, b});
  }
  bool GroupBy(const char* n, const char* a, const char* b) override {
    return call("Q.GroupBy", {n, a, b});
  }
  bool SetMaxRows(const char* n, int rows) override {
    return call("Q.SetMaxRows", {n, std::to_string(rows)});
  }
  bool SetPromptValue(const char* n, const char* a, const char* b) override {
    return call("Q.SetPromptValue", {n, a, b});
  }
  bool AssociateColumn(const char* n, const char* a, const char* b) override {
    return call("Q.AssociateColumn", {n, a, b});
  }
  bool AddNamedCondition(const char* n, const char* a, const char* b) override {
    return call("Q.AddNamedCondition", {n, a, b});
  }

  // The column title handler's operations share these names, so it is the adaptor below.
  bool SetText(const char* n, const char* a) override { return call("O.SetText", {n, a}); }
  bool SetTextJustification(const char* n, const char* a) override {
    return call("O.SetTextJustification", {n, a});
  }

  bool titleCall(const char* op, const char* n, const char* a) {
    return call(std::string("T.") + op, {n, a});
  }

 private:
  bool call(const std::string& op, const std::vector<std::string>& arguments) {
    std::string event = op + "(";
    for (size_t i = 0; i < arguments.size(); ++i) event += (i == 0 ? "" : "|") + arguments[i];
    events.push_back(event + ")");
    if (onCall) onCall(op);
    if (op == throwing) throw HandlerFailure();
    return refused.count(op) == 0;
  }
};

// The column title handler shares operation names with the report object handler, so it is a
// separate object that forwards to the recorder.
class TitleHandler final : public IFGColumnTitleCmdHandler {
 public:
  explicit TitleHandler(Recorder& recorder) : recorder_(recorder) {}
  bool SetText(const char* n, const char* a) override { return recorder_.titleCall("SetText", n, a); }
  bool ApplyStyle(const char* n, const char* a) override {
    return recorder_.titleCall("ApplyStyle", n, a);
  }
  bool SetTextJustification(const char* n, const char* a) override {
    return recorder_.titleCall("SetTextJustification", n, a);
  }

 private:
  Recorder& recorder_;
};

// The plug-in, loaded once per test program from the build's programs folder.
inline FGCreateParserProc createParserEntry() {
  static platform::Module module;
  static FGCreateParserProc entry = [] {
    if (!module.open(FG_CMDPARSER_MODULE)) {
      ADD_FAILURE() << "cannot load " << FG_CMDPARSER_MODULE << ": " << module.error();
      return FGCreateParserProc{nullptr};
    }
    return reinterpret_cast<FGCreateParserProc>(module.symbol("CreateParser"));
  }();
  return entry;
}

// A parser with its recorder; parse() runs a script and returns the events.
class ParserRun {
 public:
  ParserRun() : title_(recorder) {
    FGCreateParserProc create = createParserEntry();
    if (create != nullptr) parser_ = create(&recorder);
  }
  ~ParserRun() {
    if (parser_ != nullptr) parser_->release();
  }
  ParserRun(const ParserRun&) = delete;
  ParserRun& operator=(const ParserRun&) = delete;

  IFGCmdParser* parser() { return parser_; }

  std::vector<std::string> parse(const char* script) {
    recorder.events.clear();
    if (parser_ == nullptr) {
      ADD_FAILURE() << "no parser";
      return {};
    }
    const bool result = parser_->parse(script, recorder, recorder, recorder, title_);
    EXPECT_TRUE(result);
    return recorder.events;
  }

  Recorder recorder;

 private:
  TitleHandler title_;
  IFGCmdParser* parser_ = nullptr;
};

}  // namespace cmdparser_test
