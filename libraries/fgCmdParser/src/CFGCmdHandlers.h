#pragma once

class IFGReportCmdHandler;
class IFGQueryCmdHandler;
class IFGReportObjectCmdHandler;
class IFGColumnTitleCmdHandler;

// The four handlers of one parse, passed around together.
struct CFGCmdHandlers {
  IFGReportCmdHandler& report;
  IFGQueryCmdHandler& query;
  IFGReportObjectCmdHandler& reportObject;
  IFGColumnTitleCmdHandler& columnTitle;
};
