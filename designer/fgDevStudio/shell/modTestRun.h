#pragma once
// The Run command's pieces: the launch page that posts the open model to the application
// server in test mode, the report it names, the save before the run, and the run itself
// (Application::ToolsRun hands itself and its launch page file to ToolsRun).
#include <string>

class IRunApplication;

namespace modTestRun {

// The values the launch page carries, as they are; the page holds them HTML-escaped.
struct LaunchValues {
  std::string action;    // <%FGACTION%>: where the form posts (clsSettings::AppServerURL)
  std::string mode;      // <%FGMODE%>: "Test"
  std::string app;       // <%FGAPP%>: the model file, also in the title
  std::string report;    // <%FGREPORT%>: the report to run (ReportFilePath)
  std::string finalUrl;  // <%FGFINAL%>: the report server (clsSettings::RepServerURL)
};

// The built-in launch page, its three "%s" filled with strings 6100, 6101 and 6100: twelve
// lines, the first eleven ending in CR LF.
std::string BuiltInLaunchPage();
// The text with &, <, >, " and ' written as character references.
std::string HtmlEscape(const std::string& text);
// The page text with every placeholder replaced by its escaped value, in the order action, mode,
// app, report, final; the values are never searched for placeholders.
std::string FillLaunchPage(std::string page, const LaunchValues& values);

// The model's report to run: unchanged when empty or absolute, else in the model's folder.
std::string ReportFilePath(IRunApplication& application);

enum class SaveOutcome { Run, DontRun, Cancelled };
// What clsSettings::TestSaveOption asks of a modified application before a run: 0 save (a save
// that fails does not run), 1 ask Yes/No/Cancel, anything else run as last saved.
SaveOutcome SaveBeforeRun(IRunApplication& application);

// The Run command: the save, the script error log reset (also when the run stops for a failed
// save), the one-time web host check, the launch page written into launchPageFile (a new
// temporary file the first time) and opened with the desktop. Failures end in the error dialog.
void ToolsRun(IRunApplication& application, std::string& launchPageFile);

}  // namespace modTestRun
