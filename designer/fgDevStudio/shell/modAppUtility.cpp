#include "shell/modAppUtility.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "HostConfig.h"
#include "forms/controls/ListView.h"
#include "forms/controls/RichTextBox.h"
#include "forms/controls/StatusBar.h"
#include "forms/controls/TabStrip.h"
#include "forms/frmError.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/shellexec.h"
#include "platform/window.h"
#include "shell/RaisedError.h"
#include "shell/clsSettings.h"
#include "shell/clsWaitCursor.h"
#include "shell/modDebug.h"
#include "shell/modFileSystem.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

namespace modAppUtility {

namespace {

namespace fs = std::filesystem;
namespace mb = platform::msgbox;
using platform::ShellExec;

constexpr int32_t kDMSPrefix = 4004;
constexpr int32_t kDesignerError = static_cast<int32_t>(0x80040000u);
constexpr int32_t kHostRestart = 2090;

platform::WindowHandle activeForm() {
  QWidget* active = QApplication::activeWindow();
  return active != nullptr ? platform::windowHandle(active) : 0;
}

int32_t ask(platform::WindowHandle owner, const std::string& text, const std::string& caption, uint32_t style) {
  return mb::messageBox({owner, text, caption, style});
}

std::string trimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

OptionsOpener& optionsOpener() {
  static OptionsOpener opener;
  return opener;
}

void openHelpFile(platform::WindowHandle, const std::string& keyword) {
  const std::string helpFile =
      modUtility::AddBackslash(clsSettings().DocumentationDir()) + modResources::LoadResString(7);
  platform::Help::showKeyword(helpFile, keyword);
}

KeywordHelpShower& keywordHelpShower() {
  static KeywordHelpShower shower = openHelpFile;
  return shower;
}

bool shiftHeld() { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; }

}  // namespace

int32_t ResMsgBox(int32_t id, uint32_t buttons) {
  return ask(activeForm(), modResources::LoadResString(id), modResources::LoadResString(1), buttons);
}

std::string RelationalOpText(int32_t op) {
  switch (op) {
    case 2:
      return "<>";
    case 3:
      return ">";
    case 4:
      return ">=";
    case 5:
      return "<";
    case 6:
      return "<=";
    default:
      return "=";
  }
}

std::string LogicalOpText(int32_t op) { return op == 2 ? "OR" : "AND"; }

bool IsDMSDataSource(const std::string& name) {
  const std::string prefix = modResources::LoadResString(kDMSPrefix);
  return name.compare(0, prefix.size(), prefix) == 0;
}

std::string StripDMSPrefix(const std::string& name) {
  return IsDMSDataSource(name) ? name.substr(modResources::LoadResString(kDMSPrefix).size()) : name;
}

std::string AddDMSPrefix(const std::string& name) {
  return IsDMSDataSource(name) ? name : modResources::LoadResString(kDMSPrefix) + name;
}

// ---- Script error log ----

void ResetScriptErrorLog(const std::string& modelFilePath) {
  ResetScriptErrorLog(modelFilePath, clsSettings().ScriptErrorFileName());
}

void ResetScriptErrorLog(const std::string& modelFilePath, const std::string& logFileName) {
  const std::string temporary = logFileName + ".new";
  bool written = false;
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << modelFilePath << "\r\n";
    file.flush();
    written = static_cast<bool>(file);
  }
  if (written && std::rename(temporary.c_str(), logFileName.c_str()) == 0) return;
  std::remove(temporary.c_str());
  modDebug::DebugTrace("Failed to reset error log " + logFileName);
}

// ---- Editing page files ----

void SetOptionsOpener(OptionsOpener opener) { optionsOpener() = std::move(opener); }

void EditHtmlFile(platform::WindowHandle owner, const std::string& file, const std::string& editor) {
  try {
    if (editor.empty()) {
      ShellEditFile(owner, file);
      return;
    }
    // The parameters as the user wrote them, for the messages; the program gets them as a list
    // made before the file is put in, so nothing in a file name can split or add an argument.
    const std::string quotedFile = "\"" + file + "\"";
    std::string program;
    std::vector<std::string> arguments;
    std::string shown;
    if (editor.find("%f") == std::string::npos) {
      program = editor;
      arguments.push_back(file);
      shown = quotedFile;
    } else {
      const size_t quote = editor.find('"');
      if (quote == std::string::npos) {
        ResMsgBox(1057, mb::MB_OK | mb::MB_ICONERROR);
        return;
      }
      std::string list = editor.substr(quote + 1);
      if (!list.empty()) list.pop_back();  // the closing quote
      program = editor.substr(0, quote);
      for (const std::string& argument : ShellExec::splitParameters(list))
        arguments.push_back(modUtility::ReplaceAll(argument, "%f", file));
      shown = modUtility::ReplaceAll(list, "%f", quotedFile);
    }
    program = trimBlanks(program);
    if (shiftHeld() && ask(owner, "Editor:\t[" + program + "]\r\nParams:\t[" + shown + "]", "Edit using...",
                           mb::MB_OKCANCEL) != mb::IDOK)
      return;
    ShellExec::Request request;
    request.owner = static_cast<uint32_t>(owner);
    request.verb = "open";
    request.file = program;
    request.parameters = arguments;
    request.show = 1;
    const int32_t answer = ShellExec::execute(request);
    if (modUtility::IsShellExecuteError(answer)) {
      ask(owner,
          modUtility::ShellExecuteErrorText(answer) + "\r\n\r\nEditor: " + program + "\r\nParameters: " + shown,
          modResources::LoadResString(1042), mb::MB_OK | mb::MB_ICONERROR);
    }
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, std::string("Error trying to edit HTML file: \r\n") + failure.what());
  }
}

void ShellEditFile(platform::WindowHandle owner, const std::string& file) {
  try {
    ShellExec::Request request;
    request.owner = static_cast<uint32_t>(owner);
    request.verb = "edit";
    request.file = file;
    request.show = 1;
    const int32_t answer = ShellExec::execute(request);
    if (!modUtility::IsShellExecuteError(answer)) return;
    if (answer == ShellExec::NoAssociation) {
      if (ask(owner, modResources::LoadResString(1053), modResources::LoadResString(1054),
              mb::MB_YESNO | mb::MB_ICONERROR) != mb::IDYES)
        return;
      if (optionsOpener())
        optionsOpener()(1);
      else
        modDebug::DebugTrace("ShellEditFile: no options dialog to open");
      return;
    }
    throw RaisedError(kDesignerError, "modAppUtility.ShellEditFile",
                      modUtility::ShellExecuteErrorText(answer) + "\r\nFile: [" + file + "]");
  } catch (const std::exception& failure) {
    modDebug::DebugTrace(std::string("ShellEditFile: ") + failure.what());
    throw;
  }
}

// ---- Texts ----

std::string FirstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

std::array<std::string, 3> SplitServerBinding(const std::string& binding) {
  std::array<std::string, 3> pieces;
  const size_t first = binding.find(':');
  if (first == std::string::npos) return pieces;
  pieces[0] = binding.substr(0, first);
  const size_t second = binding.find(':', first + 1);
  if (second == std::string::npos) return pieces;
  pieces[1] = binding.substr(first + 1, second - first - 1);
  pieces[2] = binding.substr(second + 1);
  return pieces;
}

// ---- Tabbed dialogs and help ----

namespace {

// The kinds of control that hold others on a tab. A list view is a tree widget here, but not a
// container.
bool isContainer(QWidget& control) {
  if (qobject_cast<QGroupBox*>(&control) != nullptr) return true;
  if (control.metaObject() == &QFrame::staticMetaObject) return true;
  if (qobject_cast<QToolBar*>(&control) != nullptr || qobject_cast<QTableView*>(&control) != nullptr) return true;
  if (dynamic_cast<StatusBar*>(&control) != nullptr) return true;
  return qobject_cast<QTreeView*>(&control) != nullptr && dynamic_cast<ListView*>(&control) == nullptr;
}

}  // namespace

void EnableTabControls(TabStrip& tabs) {
  for (QObject* child : tabs.children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (control == nullptr || !isContainer(*control)) continue;
    control->setEnabled(control->x() >= 0);
  }
}

void SetKeywordHelpShower(KeywordHelpShower shower) {
  keywordHelpShower() = shower ? std::move(shower) : KeywordHelpShower(openHelpFile);
}

bool ShowKeywordHelp(RichTextBox& box) {
  const std::string keyword = box.SelLength() > 0 ? box.SelText() : box.WordAtCaret();
  if (keyword.empty()) return false;
  clsWaitCursor wait;
  wait.SetCursor(11);
  keywordHelpShower()(platform::windowHandle(box.window()), keyword);
  return true;
}

// ---- The web host of test runs ----

namespace {

void hostTrace(const std::string& text) { modDebug::DebugTrace("Web host: " + text); }

// The path of a URL ("/fg-bin/fgwapp.dll" of "http://host/fg-bin/fgwapp.dll"), its final "/"
// dropped as the host's reader drops it.
std::string urlPathOf(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (slash == std::string::npos) return {};
  std::string path = url.substr(slash);
  path = path.substr(0, path.find_first_of("?#"));
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The host's reader splits its lines at blanks and ends them at "#": a word for it holds neither.
bool configWord(const std::string& word) {
  return !word.empty() && word.find_first_of(" \t\r\n#") == std::string::npos;
}

struct Needed {
  platform::webhost::Mount::Kind kind;
  std::string line;  // the configuration line that provides it
  std::string urlPath;
  std::string target;
};

// Whether the host serves the URL path the way it is needed; a path held by a mount of another
// kind cannot be added (the host takes the first of equal paths), so it is traced and left out.
bool lacks(const platform::webhost::HostConfig& config, const Needed& needed) {
  using Kind = platform::webhost::Mount::Kind;
  const bool plugIn = needed.kind != Kind::files;
  for (const platform::webhost::Mount& mount : config.mounts) {
    if (mount.urlPath != needed.urlPath) continue;
    hostTrace((mount.kind != Kind::files) == plugIn ? "Serves " + needed.urlPath
                                                    : "The path " + needed.urlPath + " serves something else");
    return false;
  }
  if (!configWord(needed.urlPath) || !configWord(needed.target)) {
    hostTrace("Cannot name " + needed.urlPath + " " + needed.target + " in the configuration");
    return false;
  }
  return true;
}

std::string canonical(const std::string& path) {
  std::error_code ignored;
  return fs::weakly_canonical(fs::absolute(path), ignored).lexically_normal().string();
}

// The folder of the file to add to a folder list: none when the list does not exist (no
// restriction) or already holds a folder the file lies in.
std::optional<std::string> folderToAdd(const std::optional<std::vector<std::string>>& folders,
                                       const std::string& file) {
  if (!folders || file.empty()) return std::nullopt;
  const std::string path = canonical(file);
  for (const std::string& folder : *folders) {
    if (folder.empty()) continue;
    const std::string root = modUtility::AddBackslash(canonical(folder));
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0) return std::nullopt;
  }
  return fs::path(path).parent_path().string();
}

// Adds the lines at the end of the configuration: the new text is written beside the file, read
// back with the host's reader and only then renamed over the file, so the host never finds a
// half-written or unreadable configuration.
bool addConfigLines(const std::string& configFile, const std::vector<std::string>& lines, std::string& error) {
  std::error_code failure;
  const fs::path file = fs::canonical(configFile, failure);
  if (failure) {
    error = failure.message();
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream original;
  original << in.rdbuf();
  if (!in.good() && !in.eof()) {
    error = "cannot read " + file.string();
    return false;
  }
  std::string text = original.str();
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += "# Added by Fieldgate Developer Studio for test runs\n";
  for (const std::string& line : lines) text += line + "\n";

  struct stat facts {};
  if (::stat(file.c_str(), &facts) != 0) {
    error = "cannot read " + file.string();
    return false;
  }
  std::string temporary = file.string() + ".XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) {
    error = "cannot write beside " + file.string();
    return false;
  }
  bool written = ::fchmod(descriptor, facts.st_mode & 07777) == 0;
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t count = ::write(descriptor, text.data() + done, text.size() - done);
    if (count <= 0) written = false;
    else done += static_cast<size_t>(count);
  }
  written = ::fsync(descriptor) == 0 && written;
  written = ::close(descriptor) == 0 && written;
  platform::webhost::HostConfig check;
  if (!written) {
    error = "cannot write " + temporary;
  } else if (!platform::webhost::readConfigFile(temporary, check, error)) {
    written = false;
  } else if (::rename(temporary.c_str(), file.c_str()) != 0) {
    error = "cannot replace " + file.string();
    written = false;
  }
  if (!written) ::unlink(temporary.c_str());
  return written;
}

}  // namespace

void CreateIISVirtualDirs(clsSettings& settings, const std::string& modelFilePath, const std::string& reportFilePath) {
  using Kind = platform::webhost::Mount::Kind;
  try {
    const std::string configFile = settings.WebHostConfigFile();
    const std::string contentAlias = settings.WebContentVDir();
    const std::string contentFolder = settings.WebContentPath();
    const std::string plugInFolder = settings.CgiBinPath();
    if (configFile.empty() || contentAlias.empty() || contentFolder.empty() || plugInFolder.empty()) return;

    platform::webhost::HostConfig config;
    std::string error;
    if (!platform::webhost::readConfigFile(configFile, config, error)) {
      hostTrace("Cannot read its configuration: " + error);
      return;
    }
    hostTrace("Configuration found: " + configFile);

    const std::string appPath = urlPathOf(settings.AppServerURL());
    const std::string repPath = urlPathOf(settings.RepServerURL());
    const std::string contentPath = urlPathOf("/" + contentAlias);
    const std::string plugIns = modUtility::AddBackslash(plugInFolder);
    const std::vector<Needed> needs = {
        {Kind::isapi, "isapi " + appPath + " " + plugIns + "FGWAPP.so", appPath, plugIns + "FGWAPP.so"},
        {Kind::isapi, "isapi " + repPath + " " + plugIns + "FGWREP.so", repPath, plugIns + "FGWREP.so"},
        {Kind::files, "static " + contentPath + " " + contentFolder, contentPath, contentFolder},
    };
    std::vector<std::string> lines;
    for (const Needed& needed : needs)
      if (lacks(config, needed)) lines.push_back(needed.line);
    const std::optional<std::string> appFolder = folderToAdd(settings.ApplicationFolders(), modelFilePath);
    const std::optional<std::string> reportFolder = folderToAdd(settings.ReportFolders(), reportFilePath);
    if (lines.empty() && !appFolder && !reportFolder) return;

    std::string list;
    const auto item = [&list](const std::string& text) { list += (list.empty() ? "\t" : "\r\n\t") + text; };
    for (const std::string& line : lines) item(line);
    if (appFolder) item("Application Folders: " + *appFolder);
    if (reportFolder) item("Report Folders: " + *reportFolder);
    if (ask(activeForm(), modUtility::FormatResString(2063, list), modResources::LoadResString(1),
            mb::MB_YESNO | mb::MB_ICONQUESTION) != mb::IDYES)
      return;

    if (!lines.empty()) {
      if (addConfigLines(configFile, lines, error)) {
        hostTrace("Configuration written: " + configFile);
        ask(activeForm(), modUtility::FormatResString(kHostRestart, configFile), modResources::LoadResString(1),
            mb::MB_OK | mb::MB_ICONINFORMATION);
      } else {
        hostTrace("Cannot write its configuration: " + error);
      }
    }
    const auto addFolder = [](const char* name, const std::optional<std::string>& folder, auto read, auto write) {
      if (!folder) return;
      try {
        std::vector<std::string> folders = read().value_or(std::vector<std::string>());
        folders.push_back(*folder);
        write(folders);
      } catch (const std::exception& failure) {
        hostTrace(std::string("Cannot add to ") + name + ": " + failure.what());
      }
    };
    addFolder(
        "Application Folders", appFolder, [&] { return settings.ApplicationFolders(); },
        [&](const std::vector<std::string>& folders) { settings.ApplicationFolders(folders); });
    addFolder(
        "Report Folders", reportFolder, [&] { return settings.ReportFolders(); },
        [&](const std::vector<std::string>& folders) { settings.ReportFolders(folders); });
  } catch (const std::exception& failure) {
    hostTrace(failure.what());
  }
}

}  // namespace modAppUtility
