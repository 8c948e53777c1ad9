/*
 * Runs the open model by writing a small HTML page whose form submits itself to the application
 * server, and opening that page with the desktop. Control goes from the optional save through the
 * log reset and the host check to the page text, which comes from the configured run file or else
 * from the built-in lines. The placeholders are filled last, in the same way for both sources. The
 * caller keeps the page's file name between runs, so one temporary file is rewritten each time.
 */
#include "shell/modTestRun.h"

#include <QApplication>

#include "forms/frmError.h"
#include "platform/com/bstr.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/IRunApplication.h"
#include "shell/RaisedError.h"
#include "shell/clsSettings.h"
#include "shell/modAppUtility.h"
#include "shell/modAutomation.h"
#include "shell/modDebug.h"
#include "shell/modFileSystem.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

namespace modTestRun {

namespace {

namespace mb = platform::msgbox;

constexpr int32_t kDesignerError = static_cast<int32_t>(0x80040000u);
constexpr int32_t kLaunchFailed = 1055;

// Gives 0 when no window of the application is active; the save question then has no owner.
platform::WindowHandle activeWindow() {
  QWidget* active = QApplication::activeWindow();
  return active != nullptr ? platform::windowHandle(active) : 0;
}

}  // namespace

std::string BuiltInLaunchPage() {
  static const char* const lines[] = {
      "<html><head><title>%s <%FGAPP%></title></head>",
      "<body onLoad=\"document.forms[0].submit();\" bgcolor=\"#ffffcc\">",
      "<form action=\"<%FGACTION%>\" method=\"POST\">",
      "<input type=\"hidden\" name=\"fgMode\" value=\"<%FGMODE%>\">",
      "<input type=\"hidden\" name=\"fgApp\" value=\"<%FGAPP%>\">",
      "<input type=\"hidden\" name=\"fgFinal\" value=\"<%FGFINAL%>\">",
      "<input type=\"hidden\" name=\"fgpt_fgReport\" value=\"<%FGREPORT%>\">",
      "</form>",
      "<table width=\"100%\" height=\"100%\" border=\"0\"><tr><td align=\"center\" valign=\"middle\"><table "
      "border=\"0\"><tr><th bgcolor=\"#336699\" align=\"left\"><font color=\"#ffffff\" face=\"Verdana, Arial, "
      "Helvetica\" size=\"3\">&nbsp;",
      "%s&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</font></th></tr><tr><td><font face=\"Verdana, Arial, "
      "Helvetica\" size=\"2\">",
      "%s</font></td></tr><tr><td><p>&nbsp;</p><p>&nbsp;</p><p>&nbsp;</p></td></tr></table></td></tr></table>",
      "</body></html>",
  };
  // CR LF goes in front of each line but the first, so the page has no line break at its end.
  std::string page;
  for (const char* line : lines) page += std::string(page.empty() ? "" : "\r\n") + line;
  const std::string launching = modResources::LoadResString(6100);
  // Only "%s" is looked for, so the percent signs in width="100%" and in the <%FG...%>
  // placeholders stay as they are, and the latter wait for FillLaunchPage.
  return modUtility::FormatString(page, launching, modResources::LoadResString(6101), launching);
}

// One pass over the input, so the "&" of a reference just written is not escaped again: a<b&c
// becomes a&lt;b&amp;c.
std::string HtmlEscape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Escaping is what keeps the values apart from the placeholders: an app value of <%FGREPORT%> is
// inserted as &lt;%FGREPORT%&gt;, which the later replacement of the report does not match.
// Inserting a value unescaped would make the result depend on the order of these lines. A
// placeholder that a page lacks is simply skipped.
std::string FillLaunchPage(std::string page, const LaunchValues& values) {
  page = modUtility::ReplaceAll(std::move(page), "<%FGACTION%>", HtmlEscape(values.action));
  page = modUtility::ReplaceAll(std::move(page), "<%FGMODE%>", HtmlEscape(values.mode));
  page = modUtility::ReplaceAll(std::move(page), "<%FGAPP%>", HtmlEscape(values.app));
  page = modUtility::ReplaceAll(std::move(page), "<%FGREPORT%>", HtmlEscape(values.report));
  return modUtility::ReplaceAll(std::move(page), "<%FGFINAL%>", HtmlEscape(values.finalUrl));
}

std::string ReportFilePath(IRunApplication& application) {
  BSTR text = nullptr;
  modAutomation::Check(application.Model()->get_ReportToRun(&text));
  // The text is copied into a std::string first, because the BSTR is freed on the next line.
  const std::string report = platform::fromBstr(text);
  SysFreeString(text);
  if (!modFileSystem::IsRelativePath(report)) return report;
  return modUtility::AddBackslash(application.ModelFolder()) + report;
}

// DontRun and Cancelled both stop the run, but ToolsRun still resets the script error log after
// DontRun and touches nothing after Cancelled.
SaveOutcome SaveBeforeRun(IRunApplication& application) {
  if (!application.Modified()) return SaveOutcome::Run;
  switch (application.Settings().TestSaveOption()) {
    case 0:
      return application.FileSave() ? SaveOutcome::Run : SaveOutcome::DontRun;
    case 1:
      switch (mb::messageBox({activeWindow(), modResources::LoadResString(2068), modResources::LoadResString(2069),
                              mb::MB_YESNOCANCEL | mb::MB_ICONQUESTION})) {
        case mb::IDYES:
          return application.FileSave() ? SaveOutcome::Run : SaveOutcome::DontRun;
        case mb::IDNO:
          return SaveOutcome::Run;
        // Cancel, or any other answer than Yes or No, abandons the run.
        default:
          return SaveOutcome::Cancelled;
      }
    default:
      return SaveOutcome::Run;
  }
}

void ToolsRun(IRunApplication& application, std::string& launchPageFile) {
  try {
    modDebug::DebugTrace("\r\nToolsRun... ");
    const SaveOutcome outcome = SaveBeforeRun(application);
    if (outcome == SaveOutcome::Cancelled) return;
    // Read after the save, so that a path changed by the save is the one used for the log and the
    // page.
    const std::string model = application.ModelFilePath();
    modAppUtility::ResetScriptErrorLog(model);
    if (outcome == SaveOutcome::DontRun) return;

    clsSettings& settings = application.Settings();
    const std::string report = ReportFilePath(application);
    if (!settings.IISVDirsChecked()) {
      // Switched on first: the offer comes once, whatever becomes of it.
      settings.IISVDirsChecked(true);
      modAppUtility::CreateIISVirtualDirs(settings, model, report);
    }
    // The name goes into the caller's string at once. If a later step fails, the next run reuses
    // this file instead of creating another.
    if (launchPageFile.empty()) {
      launchPageFile = modFileSystem::GetTempFile("FG", "htm", modFileSystem::GetTempFolder());
      modDebug::DebugTrace("     Created temp file : " + launchPageFile);
    }
    std::string page;
    const std::string runFile = settings.RunFile();
    bool fromFile = false;
    // A run file that is not set, cannot be read or makes the read throw leads to the built-in
    // page, without a message. The inner handler keeps such a failure from ending the whole run in
    // the outer one.
    if (!runFile.empty()) {
      try {
        fromFile = modFileSystem::GetFileText(runFile, page);
      } catch (const std::exception&) {
        fromFile = false;
      }
    }
    if (!fromFile) page = BuiltInLaunchPage();
    // Members are set by position, so this order must match the declaration of LaunchValues.
    const LaunchValues values{settings.AppServerURL(), "Test", model, report, settings.RepServerURL()};
    page = FillLaunchPage(std::move(page), values);
    modDebug::DebugTrace("     fgMode        = Test");
    modDebug::DebugTrace("     fgApp         = " + values.app);
    modDebug::DebugTrace("     fgpt_fgReport = " + values.report);
    modDebug::DebugTrace("     fgFinal       = " + values.finalUrl + "\r\n");
    if (!modFileSystem::SaveFileText(launchPageFile, page))
      throw RaisedError(kDesignerError, "Application.ToolsRun", modResources::LoadResString(kLaunchFailed));
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
    return;
  }
  // Kept apart from the block above so that a failure to open the page shows message 1055, whereas
  // failures while preparing it show message 1024.
  try {
    modFileSystem::OpenURL(launchPageFile, 0);
  } catch (const std::exception& failure) {
    frmError::Display(1, kLaunchFailed, failure.what());
  }
}

}  // namespace modTestRun
