#pragma once

// Carries out the commands on a report object selected by GetReportObject("name"); name is that
// object's name. Implemented by the caller of the parser; slot order is binding.
class IFGReportObjectCmdHandler {
 public:
  virtual bool ApplyStyle(const char* name, const char* text) = 0;
  virtual bool AddConditionalFormat(const char* name, const char* text1, const char* text2) = 0;
  virtual bool SetText(const char* name, const char* text) = 0;
  virtual bool VerticalAlign(const char* name, const char* text) = 0;
  virtual bool HorizontalAlign(const char* name, const char* text) = 0;
  virtual bool HorizontalAlignToColumn(const char* name, const char* text1, const char* text2) = 0;
  virtual bool SetTextJustification(const char* name, const char* text) = 0;

 protected:
  IFGReportObjectCmdHandler() = default;
  IFGReportObjectCmdHandler(const IFGReportObjectCmdHandler&) = default;
  IFGReportObjectCmdHandler& operator=(const IFGReportObjectCmdHandler&) = default;
  ~IFGReportObjectCmdHandler() = default;
};
