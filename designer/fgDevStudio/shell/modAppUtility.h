#pragma once
// Designer-level helpers of the shell and the editors.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/window.h"

class RichTextBox;
class TabStrip;
class clsSettings;

namespace modAppUtility {

// A message box over the active form with string id as its text and the program's title
// (string 1); buttons is the message-box style (button set, icon, default button). The button
// pressed (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No). Throws when the table has
// no such string.
int32_t ResMsgBox(int32_t id, uint32_t buttons);

// Condition operators as text: 2 "<>", 3 ">", 4 ">=", 5 "<", 6 "<=", any other code "=";
// 2 "OR", any other code "AND".
std::string RelationalOpText(int32_t op);
std::string LogicalOpText(int32_t op);

// Data source names: "DMS:" (string 4004) in front names a DMS logical database. The prefix
// counts only as the first four characters in its own letter case.
bool IsDMSDataSource(const std::string& name);
std::string StripDMSPrefix(const std::string& name);
std::string AddDMSPrefix(const std::string& name);

// Makes the script error file (clsSettings::ScriptErrorFileName) hold only the model's path and
// CR LF, so that the report server's errors of the next run follow it. A failed write is traced.
void ResetScriptErrorLog(const std::string& modelFilePath);
// The same on the named log file, replaced in one step (a file written beside it, renamed over it);
// traces "Failed to reset error log " and the file name when it cannot be written.
void ResetScriptErrorLog(const std::string& modelFilePath, const std::string& logFileName);

// Opens the file in the HTML editor: the editor setting is a program, optionally followed by a
// parameter list in one pair of double quotes where each "%f" stands for the file. The program
// is started with an argument list (the file one argument of its own, never read by a shell);
// an empty setting takes the system's "edit" action. Never fails: failures end in the error
// dialog.
void EditHtmlFile(platform::WindowHandle owner, const std::string& file, const std::string& editor);
// Opens the file with the system's "edit" action. With no program for that action, offers the
// options dialog's HTML editor tab. Other failures are raised (RaisedError) after a trace.
void ShellEditFile(platform::WindowHandle owner, const std::string& file);
// Where ShellEditFile opens the options dialog on a tab: Application installs its ToolsOptions.
// Without one the offer's Yes opens nothing.
using OptionsOpener = std::function<void(int32_t tab)>;
void SetOptionsOpener(OptionsOpener opener);

// The text up to its first CR LF; the whole text without one.
std::string FirstLine(const std::string& text);

// Enables the containers (group boxes, bare frames, tool bars, grids, status bars, tree views)
// placed directly on the tab control when they stand on its visible tab (a left edge of 0 or
// more) and disables those of the hidden tabs; other controls are left alone.
void EnableTabControls(TabStrip& tabs);

// Opens the help at the selected text, or at the word of letters around the caret; false when
// there is no such keyword. The selection is left as it was.
bool ShowKeywordHelp(RichTextBox& box);
// How the help is opened at a keyword, owned by the window of the box's form. The default opens
// the program's help file (clsSettings::DocumentationDir and string 7) with the help engine;
// the common-dialog object takes this over once the designer has one, tests record it.
using KeywordHelpShower = std::function<void(platform::WindowHandle owner, const std::string& keyword)>;
void SetKeywordHelpShower(KeywordHelpShower shower);

// A server binding "address:port:host" cut at its first two colons; pieces past a missing colon
// are empty.
std::array<std::string, 3> SplitServerBinding(const std::string& binding);

// Checks once that the run time's web host serves what a test run needs, and offers to add what
// it lacks: in the host's configuration (clsSettings::WebHostConfigFile) the application and
// report server plug-ins at the URL paths of AppServerURL and RepServerURL and the web content
// folder at its alias; in the machine hive the model's folder among "Application Folders" and
// the report's among "Report Folders" (when those lists exist). On Yes the configuration file is
// replaced whole (written beside it, read back by the host's own reader, then renamed over it)
// and the user is told to restart the host. Never fails; traces are the record.
void CreateIISVirtualDirs(clsSettings& settings, const std::string& modelFilePath,
                          const std::string& reportFilePath);

}  // namespace modAppUtility
