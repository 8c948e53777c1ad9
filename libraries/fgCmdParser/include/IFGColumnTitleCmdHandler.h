#pragma once

// Carries out the commands on a column title selected by GetColumnTitle("name"); name is the
// column's name. Implemented by the caller of the parser; slot order is binding.
class IFGColumnTitleCmdHandler {
 public:
  virtual bool SetText(const char* name, const char* text) = 0;
  virtual bool ApplyStyle(const char* name, const char* text) = 0;
  virtual bool SetTextJustification(const char* name, const char* text) = 0;

 protected:
  IFGColumnTitleCmdHandler() = default;
  IFGColumnTitleCmdHandler(const IFGColumnTitleCmdHandler&) = default;
  IFGColumnTitleCmdHandler& operator=(const IFGColumnTitleCmdHandler&) = default;
  ~IFGColumnTitleCmdHandler() = default;
};
