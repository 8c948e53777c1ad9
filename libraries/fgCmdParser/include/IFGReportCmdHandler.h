#pragma once

// Carries out the report commands of a script (statements without a selector). Implemented by
// the caller of the parser. Each operation returns false when the command was not carried out.
// Slot order is binding: the parser and its caller may be built apart.
class IFGReportCmdHandler {
 public:
  virtual bool AddDataItem(const char* text1, const char* text2) = 0;
  virtual bool RemoveReportObject(const char* text) = 0;
  virtual bool ApplyTemplate(const char* text) = 0;
  virtual bool SetPrimaryFrame(const char* text) = 0;
  virtual bool SetListInsertCursor(int number) = 0;

 protected:
  IFGReportCmdHandler() = default;
  IFGReportCmdHandler(const IFGReportCmdHandler&) = default;
  IFGReportCmdHandler& operator=(const IFGReportCmdHandler&) = default;
  ~IFGReportCmdHandler() = default;
};
