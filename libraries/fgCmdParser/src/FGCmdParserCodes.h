#pragma once

// The codes of the parser's error lines. They are numbers of application strings, whose texts the
// designer shows next to the failing block and line, so the values are fixed.
enum FGCmdParserCode : int {
  fgcReportCommandFailed = 256,
  fgcReportObjectCommandFailed = 257,
  fgcQueryCommandFailed = 258,
  fgcColumnTitleCommandFailed = 297,
  fgcTwoArgumentsExpected = 260,
  fgcOneArgumentExpected = 261,
  fgcUnknownReportCommand = 262,
  fgcUnknownQueryCommand = 263,
  fgcUnknownReportObjectCommand = 264,
  fgcUnknownColumnTitleCommand = 298,
  fgcUnknownSelector = 265,
  fgcArgumentNotQuoted = 266,
  fgcNotAMethodCall = 267,
  fgcQuerySelectorTakesNoArgument = 282,
  fgcExceptionInParse = 292,
  fgcMaxRowsTooLong = 306,
  fgcMaxRowsNotDigits = 307,
};
