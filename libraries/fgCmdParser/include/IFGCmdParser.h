#pragma once

class ICOErrorHandler;
class IFGReportCmdHandler;
class IFGQueryCmdHandler;
class IFGReportObjectCmdHandler;
class IFGColumnTitleCmdHandler;

// The report script parser, made by the plug-in's CreateParser. Its caller sees only this table
// of operations, so their order is binding.
class IFGCmdParser {
 public:
  // Parses the whole script (lines ended by CR LF, "'##n" block markers, "'" comments) and hands
  // each statement to its handler in script order. Problems go to the error handler as lines
  // "block,line,code,text"; parsing goes on with the next line. Returns true. An exception from
  // a handler is reported as code 292 and passed on unchanged.
  virtual bool parse(const char* script, IFGReportCmdHandler& reportHandler,
                     IFGQueryCmdHandler& queryHandler,
                     IFGReportObjectCmdHandler& reportObjectHandler,
                     IFGColumnTitleCmdHandler& columnTitleHandler) = 0;
  // Reports one error line at the current block and line; a handler may call it during parse.
  // A null text gives a line that ends with the comma after the code.
  virtual void reportError(int code, const char* text) = 0;
  // Deletes the parser.
  virtual void release() = 0;

 protected:
  virtual ~IFGCmdParser() = default;
};

// The plug-in's one entry point, resolved by name with dlsym. The error handler is not owned and
// must outlive the parser. Null when the parser cannot be made.
extern "C" __attribute__((visibility("default"))) IFGCmdParser* CreateParser(
    ICOErrorHandler* errorHandler);
using FGCreateParserProc = IFGCmdParser* (*)(ICOErrorHandler* errorHandler);
