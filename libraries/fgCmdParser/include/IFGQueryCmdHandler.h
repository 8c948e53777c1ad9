#pragma once

// Carries out the commands on the report's query, selected by GetQuery(); name is always empty.
// Implemented by the caller of the parser; slot order is binding.
class IFGQueryCmdHandler {
 public:
  virtual bool AddColumn(const char* name, const char* text1, const char* text2) = 0;
  virtual bool RemoveColumn(const char* name, const char* text) = 0;
  virtual bool AndFilterBy(const char* name, const char* text) = 0;
  virtual bool OrFilterBy(const char* name, const char* text) = 0;
  virtual bool AndSummaryFilterBy(const char* name, const char* text) = 0;
  virtual bool OrSummaryFilterBy(const char* name, const char* text) = 0;
  virtual bool SortBy(const char* name, const char* text1, const char* text2) = 0;
  virtual bool GroupBy(const char* name, const char* text1, const char* text2) = 0;
  virtual bool SetMaxRows(const char* name, int number) = 0;
  virtual bool SetPromptValue(const char* name, const char* text1, const char* text2) = 0;
  virtual bool AssociateColumn(const char* name, const char* text1, const char* text2) = 0;
  virtual bool AddNamedCondition(const char* name, const char* text1, const char* text2) = 0;

 protected:
  IFGQueryCmdHandler() = default;
  IFGQueryCmdHandler(const IFGQueryCmdHandler&) = default;
  IFGQueryCmdHandler& operator=(const IFGQueryCmdHandler&) = default;
  ~IFGQueryCmdHandler() = default;
};
