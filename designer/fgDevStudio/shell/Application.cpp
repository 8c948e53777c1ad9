/*
 * Holds the designer's open model and carries out the main window's commands on it. Three things
 * have to agree: the model object, the graph that shows pages as nodes and links as edges, and the
 * pages' HTML files in the model's folder. Opening and storing also copy the page files into a
 * backup folder beside that folder, from which closing without saving brings them back. A folder
 * watcher reports changes from another thread through an atomic flag. Init has to bind the main
 * window before commands use it; many commands catch their failures here and show or trace them.
 */
#include "shell/Application.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <QWidget>

#include "FGAUTOUTILITYLib.h"
#include "GraphView.h"
#include "forms/frmAbout.h"
#include "forms/frmError.h"
#include "forms/frmFind.h"
#include "forms/frmOptions.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/connectionpoint.h"
#include "platform/com/safearray.h"
#include "platform/com/sinkobject.h"
#include "platform/dialogs.h"
#include "platform/msgbox.h"
#include "platform/shellexec.h"
#include "platform/shellfileop.h"
#include "shell/Forms.h"
#include "shell/IDesignerEditors.h"
#include "shell/RaisedError.h"
#include "shell/clsMRUFileList.h"
#include "shell/clsSettings.h"
#include "shell/clsWaitCursor.h"
#include "shell/modAppUtility.h"
#include "shell/modAutomation.h"
#include "shell/modCF.h"
#include "shell/modDebug.h"
#include "shell/modFileSystem.h"
#include "shell/modGlobal.h"
#include "shell/modTestRun.h"
#include "shell/modODBCUtility.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

using platform::ComPtr;
using modAutomation::Check;
namespace mb = platform::msgbox;
namespace fs = std::filesystem;

namespace {

// The positions the model keeps (16-bit) that the graph can show (not negative).
constexpr int32_t kMaxPosition = 32767;

// The file in a backup folder that names the model it belongs to; a folder without it is one
// the designer did not make (the hidden attribute of old).
constexpr const char* kBackupOwnerFile = "owner.~fg";

// Owns a BSTR for the length of a call. A temporary lives until the end of the full expression, so
// Bstr(name) can be passed straight to a COM method. Copying is deleted because two owners would
// free the same string.
class Bstr {
 public:
  explicit Bstr(const std::string& text) : value_(platform::toBstr(text)) {}
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return value_; }

 private:
  BSTR value_;
};

using platform::Variant;

std::string Res(int32_t id) { return modResources::LoadResString(id); }

// Returns the id of the button pressed. A null window gives a request without an owner, so callers
// can pass mainWindow_ unchecked.
int32_t Ask(IMainWindow* window, const std::string& text, const std::string& caption, uint32_t style) {
  mb::Request request;
  request.owner = window != nullptr ? window->hWnd() : 0;
  request.text = text;
  request.caption = caption;
  request.style = style;
  return mb::messageBox(request);
}

// The last line gets its line end too, so the page texts built from this end with CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Puts the values in place of the %s marks from left to right. Surplus values are dropped and
// surplus marks stay in the text.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
  for (const std::string& value : values) {
    const size_t at = text.find("%s");
    if (at == std::string::npos) break;
    text.replace(at, 2, value);
  }
  return text;
}

// "/a/b/c.fgm" -> "/a/b"; the root keeps its "/".
std::string FolderOf(const std::string& path) {
  const size_t cut = path.rfind('/');
  // A path without a slash, such as the empty one after FileClose, has no folder.
  if (cut == std::string::npos) return {};
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

std::string Join(const std::string& folder, const std::string& name) { return modUtility::AddBackslash(folder) + name; }

// The folder is named after the model's folder, not after the model: /a/b/c.fgm gives /a/b.~fg, so
// two models in /a/b share one backup folder. The owner file inside tells whose it is. A model in
// the root gives /.~fg.
std::string BackupFolderOf(const std::string& modelFilePath) {
  std::string folder = FolderOf(modelFilePath);
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + ".~fg";
}

std::string PageName(IFAPage* page) { return modAutomation::ReadText(page, &IFAPage::get_Name); }
std::string PageHtmlFile(IFAPage* page) { return modAutomation::ReadText(page, &IFAPage::get_HtmlFile); }

ComPtr<IFAPageCollection> PagesOf(IFAModel* model) {
  ComPtr<IFAPageCollection> pages;
  Check(model->get_Pages(pages.put()));
  return pages;
}
ComPtr<IFALinkCollection> LinksOf(IFAModel* model) {
  ComPtr<IFALinkCollection> links;
  Check(model->get_Links(links.put()));
  return links;
}
// Callers test the result for null to learn whether a page of that name exists; a failing HRESULT
// raises instead.
ComPtr<IFAPage> FindPage(IFAModel* model, const std::string& name) {
  ComPtr<IFAPage> page;
  Check(PagesOf(model)->Item(Bstr(name), page.put()));
  return page;
}

ComPtr<IFAModel> NewModel() {
  ComPtr<IFAModel> model;
  Check(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                         reinterpret_cast<void**>(model.put())));
  return model;
}

// VARIANT_TRUE is -1; another value, even one that is not zero, counts as false here.
bool Flag(VARIANT_BOOL value) { return value == VARIANT_TRUE; }

// A missing or unreadable owner file gives an empty text, which matches no open model's path, so
// such a folder counts as foreign.
std::string ReadOwner(const std::string& backupFolder) {
  std::string owner;
  if (!modFileSystem::GetFileText(Join(backupFolder, kBackupOwnerFile), owner)) return {};
  return owner;
}

// The read-only attribute is the owner's write bit; a file whose mode cannot be read counts too.
bool IsReadOnlyFile(const std::string& path) {
  struct stat status = {};
  return stat(path.c_str(), &status) != 0 || (status.st_mode & S_IWUSR) == 0;
}

// ---- graph helpers ----

ComPtr<Nodes> NodesOf(GraphView& graph) {
  ComPtr<Nodes> nodes;
  Check(graph.get_Nodes(nodes.put()));
  return nodes;
}
ComPtr<Edges> EdgesOf(GraphView& graph) {
  ComPtr<Edges> edges;
  Check(graph.get_Edges(edges.put()));
  return edges;
}
// For callers that cannot go on without the node: an unknown key raises. FindNode is the
// counterpart that answers null.
ComPtr<GraphNode> NodeOf(GraphView& graph, const std::string& key) {
  Variant index(key);
  ComPtr<GraphNode> node;
  Check(NodesOf(graph)->get_Item(index.get(), node.put()));
  return node;
}
// Null when the graph has no node of that key.
ComPtr<GraphNode> FindNode(GraphView& graph, const std::string& key) {
  Variant index(key);
  ComPtr<GraphNode> node;
  if (FAILED(NodesOf(graph)->get_Item(index.get(), node.put()))) return {};
  return node;
}
void SetRedraw(GraphView& graph, bool on) {
  // The property takes its value by address, hence the local variable.
  VARIANT_BOOL value = on ? VARIANT_TRUE : VARIANT_FALSE;
  Check(graph.put_Redraw(&value));
}
// The page name is the node's key, by which later lookups find the page, and the label is changed
// along with it.
void RekeyNode(GraphNode& node, const std::string& name) {
  Check(node.put_Key(Bstr(name)));
  Check(node.put_Label(Bstr(name)));
  Check(node.Refresh());
}
void RemoveNode(GraphView& graph, const std::string& key) {
  Variant index(key);
  Check(NodesOf(graph)->Remove(index.get()));
}

std::vector<std::string> SelectedKeys(GraphView& graph) {
  Variant keys;
  Check(graph.get_SelectedNodes(&keys.get()));
  std::vector<std::string> names;
  VARIANT& value = keys.get();
  // Without an array in the variant the list of names stays empty.
  if ((value.vt & VT_ARRAY) == 0 || value.parray == nullptr) return names;
  // Safe array bounds are inclusive. The preset 0 and -1 make the loop run zero times if the
  // bounds cannot be read.
  int32_t low = 0;
  int32_t high = -1;
  SafeArrayGetLBound(value.parray, 1, &low);
  SafeArrayGetUBound(value.parray, 1, &high);
  for (int32_t i = low; i <= high; ++i) {
    BSTR key = nullptr;
    if (SUCCEEDED(SafeArrayGetElement(value.parray, &i, &key))) names.push_back(modAutomation::TakeText(key));
  }
  return names;
}

}  // namespace

// ---- The folder watch's sink: its events arrive on the watcher's thread ----

class Application::WatchSink final
    : public platform::SinkObject<IDispatch, DIID_IFolderWatcherEvents, std::atomic<ULONG>> {
 public:
  // The flag belongs to the Application and is held by reference, so the sink must be unadvised
  // before the Application is gone.
  explicit WatchSink(std::atomic<bool>& changed) : changed_(changed) {}
  HRESULT Invoke(DISPID member, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
    // NotifyChange: the flag alone; the caption follows on the user-interface thread.
    if (member == 1) changed_.store(true);
    // Other events are accepted and ignored.
    return S_OK;
  }

 private:
  // Not public, so a sink ends through Release and not by a delete from outside.
  ~WatchSink() override = default;
  std::atomic<bool>& changed_;
};

// ---- Life of the object ----

// What the clipboard routines ask of the application object (its model, folder, free names and
// new pages), answered by this one.
class Application::ClipboardLink final : public ICFApplication {
 public:
  explicit ClipboardLink(Application& application) : application_(application) {}
  // Lends the pointer: the temporary ComPtr ends with this statement, and model_ keeps the object
  // alive until the model is closed or replaced.
  IFAModel* Model() override { return application_.Model().get(); }
  std::string ModelFolder() override { return application_.ModelFolder(); }
  std::string UniqueDynamoName(const std::string& sName) override { return application_.UniqueDynamoName(sName); }
  std::string UniquePageName(const std::string& sName) override { return application_.UniquePageName(sName); }
  ComPtr<IFAPage> AddPage(const std::string& sName, const std::string& sDescription, int32_t x, int32_t y,
                          bool bRepaint) override {
    return application_.AddPage(sName, sDescription, x, y, bRepaint);
  }

 private:
  Application& application_;
};

Application::Application() = default;

// The order matters because events come from another thread and write into this object's flag. The
// clipboard routines lose their pointer first, then the watch is switched off, the sink is
// unadvised and the references are released. Failing calls are passed over rather than raised, as
// a destructor must not throw.
Application::~Application() {
  if (clipboardLink_) modCF::SetApplication(nullptr);
  if (m_ModelFolderWatcher != nullptr) {
    m_ModelFolderWatcher->put_Enabled(VARIANT_FALSE);
    ComPtr<IConnectionPointContainer> container;
    if (SUCCEEDED(m_ModelFolderWatcher->QueryInterface(IID_IConnectionPointContainer,
                                                       reinterpret_cast<void**>(container.put())))) {
      ComPtr<IConnectionPoint> point;
      if (SUCCEEDED(container->FindConnectionPoint(DIID_IFolderWatcherEvents, point.put())))
        point->Unadvise(watchCookie_);
    }
    m_ModelFolderWatcher->Release();
  }
  if (watchSink_ != nullptr) watchSink_->Release();
}

void Application::Init(IMainWindow& mainWindow) {
  mainWindow_ = &mainWindow;
  // The link is made once, even if Init runs again with another window; the window itself is
  // borrowed and has to outlive its use here.
  if (!clipboardLink_) clipboardLink_ = std::make_unique<ClipboardLink>(*this);
  modCF::SetApplication(clipboardLink_.get());
}

IMainWindow& Application::MainWindow() {
  if (mainWindow_ == nullptr) throw RaisedError(91, "Application", "The main window is not bound.");
  return *mainWindow_;
}

GraphView& Application::Graph() {
  GraphView* graph = MainWindow().gvWorkspace();
  if (graph == nullptr) throw RaisedError(91, "Application", "The main window has no workspace graph.");
  return *graph;
}

// ---- State ----

ComPtr<IFAModel> Application::Model() {
  // Made on first use, so commands get an empty model object even when no file is open. FileClose
  // drops it, and the next call makes a new one.
  if (!model_) model_ = NewModel();
  return model_;
}

clsSettings& Application::Settings() {
  if (!settings_) settings_ = std::make_unique<clsSettings>(&modODBCUtility::ReadODBCDataSources);
  return *settings_;
}

std::string Application::ModelFolder() {
  try {
    return FolderOf(modelFilePath_);
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
    return {};
  }
}

std::string Application::ModelFileName() const {
  const size_t cut = modelFilePath_.rfind('/');
  return cut == std::string::npos ? modelFilePath_ : modelFilePath_.substr(cut + 1);
}

bool Application::Modified() {
  VARIANT_BOOL modified = VARIANT_FALSE;
  // Asks model_ directly, as Model() would create a model just to answer. The folder flag counts
  // as well, so a page file edited in another program also makes FileClose ask.
  if (model_) Check(model_->get_Modified(&modified));
  return Flag(modified) || folderFilesChanged_.load();
}

clsMRUFileList& Application::RecentFiles() {
  if (!recentFiles_) {
    recentFiles_ = std::make_unique<clsMRUFileList>();
    Settings().LoadMRUList(*recentFiles_);
    recentFiles_->MaxFileCount(5);
    // The menu refresh calls RecentFiles again. recentFiles_ is already set at this point, so the
    // nested call returns at once instead of recursing.
    RefreshRecentFilesMenu();
  }
  return *recentFiles_;
}

std::string Application::EntryPageText() {
  return Lines({"<html>", "<head>", "</head>", "<body>", "", "<form method=\"POST\">",
                Fill("<input type=\"submit\" value=\"%s\">", {Res(6105)}), "</form>", "", "</body>", "</html>"});
}

std::string Application::ErrorPageText() {
  // The GetErrorMsg script call goes into the file as it stands; the two captions come from the
  // resources through Fill.
  return Lines({"<html>", "<head>", "</head>", "<body>", "", Fill("<h1>%s</h1>", {Res(6103)}), "<p>",
                "<pre><%GetErrorMsg()%></pre>", Fill("</p><p>%s</p>", {Res(6104)}), "", "</body>", "</html>"});
}

std::string Application::ExitPageText() {
  return Lines({"<html>", "<head>", "</head>", "<body>", "",
                "<form action=\"<%GetFinalAction()%>\" method=\"POST\">",
                Fill("<input type=\"submit\" value=\"%s\">", {Res(6102)}), "</form>", "", "</body>", "</html>"});
}

void Application::SetModelFilePath(const std::string& path) {
  // The caption shows the path, so changes of the path go through this method; FileClose passes an
  // empty one.
  modelFilePath_ = path;
  UpdateCaption();
}

void Application::UpdateCaption() {
  std::string caption = Res(1);
  if (IsModelOpen()) {
    // A changed model in /a/b/c.fgm gives the program's title followed by [/a/b/c.fgm *]. For a
    // read-only file, resource text 8 follows inside the bracket.
    caption += "  -  [" + modelFilePath_;
    if (Modified()) caption += " *";
    if (IsReadOnlyFile(modelFilePath_)) caption += Res(8);
    caption += "]";
  }
  MainWindow().Caption(caption);
}

void Application::StatusBarMessage(const std::string& text) {
  IMainWindow& window = MainWindow();
  // An unchanged text returns early, which saves redrawing the status bar.
  if (window.staMain_PanelText(1) == text) return;
  window.staMain_PanelText(1, text);
  window.staMain_Refresh();
}

void Application::ShowPanelPicture(const std::string& key) { MainWindow().staMain_PanelPicture(2, key); }
void Application::ClearPanelPicture() { MainWindow().staMain_ClearPanelPicture(2); }

void Application::Visible(bool visible) {
  Forms::SetVisible(visible);
  if (QWidget* window = MainWindow().Window(); window != nullptr) window->setVisible(visible);
}

bool Application::Visible() {
  QWidget* window = MainWindow().Window();
  return window != nullptr && window->isVisible();
}

bool Application::IsOpenInOtherDesigner(const std::string& path) { return clsModelLock::IsHeldElsewhere(path); }

void Application::EnableWatch(bool enabled) {
  // Asking for the watcher creates it if there is none yet, which is why FileClose tests the
  // pointer before it switches the watch off.
  Check(ModelFolderWatcher().put_Enabled(enabled ? VARIANT_TRUE : VARIANT_FALSE));
}

// ---- File commands ----

ComPtr<IFAModel> Application::BuildDefaultModel(const std::string& appFolder) {
  // Builds the model in memory with entry, exit and error page and one link from entry to exit;
  // storing it is left to FileNew. The page files are written here at once, so appFolder must
  // already exist.
  ComPtr<IFAModel> model = NewModel();
  ComPtr<IFAPageCollection> pages = PagesOf(model.get());
  const std::string entry = Res(4);
  const std::string exitPage = Res(5);
  const std::string errorPage = Res(6);
  ComPtr<IFAPage> entryPage;
  ComPtr<IFAPage> exitPageObject;
  ComPtr<IFAPage> errorPageObject;
  Check(pages->Add(Bstr(entry), Bstr(""), 200, 150, entryPage.put()));
  // The model names its special pages by text, so a page is added before it is given its role.
  Check(model->put_EntryPage(Bstr(entry)));
  Check(pages->Add(Bstr(exitPage), Bstr(""), 450, 150, exitPageObject.put()));
  Check(model->put_ExitPage(Bstr(exitPage)));
  Check(pages->Add(Bstr(errorPage), Bstr(""), 70, 50, errorPageObject.put()));
  Check(model->put_ErrorPage(Bstr(errorPage)));
  ComPtr<IFALink> link;
  Check(LinksOf(model.get())->Add(Bstr(entry), Bstr(exitPage), link.put()));

  // The file name is read from the page object, which has it once Add has run, instead of being
  // put together here.
  const std::string entryFile = Join(appFolder, PageHtmlFile(entryPage.get()));
  const std::string templateFile = Settings().HtmlTemplateFile();
  // The user's template serves the entry page alone. If none is set, the file is missing or the
  // copy does not return 0, the built-in text is written instead.
  bool copied = false;
  if (!templateFile.empty() && modFileSystem::FileExists(templateFile)) {
    copied = modFileSystem::CopyFiles(MainWindow().hWnd(), templateFile, entryFile, "",
                                      platform::fileop::FOF_ALLOWUNDO | platform::fileop::FOF_FILESONLY) == 0;
  }
  if (!copied) modFileSystem::SaveFileText(entryFile, EntryPageText());
  modFileSystem::SaveFileText(Join(appFolder, PageHtmlFile(errorPageObject.get())), ErrorPageText());
  modFileSystem::SaveFileText(Join(appFolder, PageHtmlFile(exitPageObject.get())), ExitPageText());
  return model;
}

void Application::FileNew(const std::string& appName, const std::string& location, const std::string& reportToRun,
                          bool showDialog) {
  try {
    std::string name = appName;
    std::string folder = location;
    std::string report = reportToRun;
    // The dialog comes up when asked for or when one of the three values is missing. It works on
    // local copies, as the parameters are constant.
    if (showDialog || name.empty() || folder.empty() || report.empty()) {
      // 2 means cancelled. As the preset, it also ends the command when no dialog function has
      // been set.
      int32_t result = 2;
      if (newAppDisplay_) {
        result = newAppDisplay_(MainWindow().Window(), name, folder, report);
      } else {
        frmError::DisplayNoResource(1, "The New Application dialog is missing.", "frmNewApp");
      }
      if (result == 2) return;
    }
    // The current model is closed before files of the new one are written; if the user cancels
    // there, nothing has been created yet.
    if (!FileClose(true)) return;
    if (modFileSystem::DirectoryExists(folder) || modFileSystem::CreateFolder(folder)) {
      clsWaitCursor wait;
      ComPtr<IFAModel> model = BuildDefaultModel(folder);
      modAutomation::WriteText(model.get(), &IFAModel::put_ReportToRun, report);
      Check(model->Store(Bstr(Join(folder, name + ".fgm"))));
      // The stored model is opened from its file, so it goes through the same locking, backup and
      // watch steps as an existing one.
      if (FileOpen(Join(folder, name + ".fgm"))) EnableModelCommands();
      return;
    }
    // Reached when the folder neither exists nor can be created. The earlier model is already
    // closed by then.
    Ask(mainWindow_, modUtility::FormatResString(1028, folder), Res(1042), mb::MB_OK | mb::MB_ICONERROR);
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
  }
}

bool Application::FileOpen(const std::string& given) {
  std::string path = given;
  bool opened = false;
  ComPtr<IFAModel> loaded;
  std::unique_ptr<clsWaitCursor> wait;
  try {
    if (path.empty()) {
      ComPtr<IComDlg> dialog(&modGlobal::gComDlg());
      // The ComPtr releases a reference at the end, but gComDlg merely lends its object, so one is
      // added to balance that.
      dialog->AddRef();
      Check(dialog->put_hWnd(MainWindow().hWnd()));
      Check(dialog->put_Flags(2627596));
      modAutomation::WriteText(dialog.get(), &IComDlg::put_Title, Res(5005));
      modAutomation::WriteText(dialog.get(), &IComDlg::put_InitDir, Settings().DefaultAppFolder());
      modAutomation::WriteText(dialog.get(), &IComDlg::put_Filter, Res(5001) + Res(5000));
      modAutomation::WriteText(dialog.get(), &IComDlg::put_Filename, "");
      VARIANT_BOOL chosen = VARIANT_FALSE;
      Check(dialog->ShowOpen(&chosen));
      path = Flag(chosen) ? modAutomation::ReadText(dialog.get(), &IComDlg::get_Path) : std::string();
      MainWindow().Refresh();
      if (path.empty()) return false;
    }
    // Closing comes after the choice of file, so cancelling the file dialog leaves the current
    // model open.
    if (!FileClose(true)) return false;
    // The lock is taken before loading, so that two designers do not load the same file side by
    // side.
    if (IsOpenInOtherDesigner(path) || !modelLock_.Acquire(path)) {
      modelLock_.Release();
      Ask(mainWindow_, modUtility::FormatResString(2073, path), Res(1), mb::MB_OK);
      return false;
    }
    wait = std::make_unique<clsWaitCursor>();
    StatusBarMessage(modUtility::FormatResString(5500, path));
    ShowPanelPicture("HardDrive16x16");
    // The new model stays in loaded until both the load and the backup have worked; a file that
    // fails at either step does not become the current model.
    loaded = NewModel();
    modDebug::DebugTrace("Loading model: " + path);
    Check(loaded->Load(Bstr(path)));
    modDebug::DebugTrace("     Load succeeded.");
    // RefreshBackupFolder also answers false when the user says No to one of its questions, so
    // that too ends the open with message 1059.
    if (!RefreshBackupFolder(path, loaded.get())) throw RaisedError(0x80040000, "Application", Res(1059));
    ClearPanelPicture();
    model_ = loaded;
    loaded = {};
    SetModelFilePath(path);
    // The watcher is pointed at the new folder before it is switched on, so it does not report
    // changes in the folder of the model opened before.
    Check(ModelFolderWatcher().put_Path(Bstr(ModelFolder())));
    EnableWatch(true);
    // Cleared after the switch to the new folder, so the model starts as unchanged whatever was
    // noted earlier.
    folderFilesChanged_.store(false);
    // From here on the file counts as opened. A failure while the graph or the menus are filled is
    // shown, but the answer stays true and the lock is kept.
    opened = true;
    LoadGraphFromModel(false);
    Check(Graph().Refresh(VARIANT_TRUE));
    EnableModelCommands();
    RecentFiles().AddFile(path);
    Settings().SaveMRUList(RecentFiles());
    RefreshToolWindows();
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
  }
  // A failed open gives the lock back, unless a model is open, which then needs it.
  if (!opened && !IsModelOpen()) modelLock_.Release();
  // Clears the status bar after success and failure alike. A failure here is traced, so that it
  // does not replace the result; the pointer is tested because MainWindow raises without a window.
  if (mainWindow_ != nullptr) {
    try {
      ClearPanelPicture();
      StatusBarMessage("");
    } catch (const std::exception& failure) {
      modDebug::DebugTrace(failure.what());
    }
  }
  return opened;
}

bool Application::FileClose(bool askToSave) {
  // False comes back in two cases: the user cancels, or answers Yes and FileSave does not report
  // success. An error later on is shown, but the result stays true.
  bool result = true;
  try {
    bool keepBackup = false;
    if (askToSave && Modified()) {
      std::string text = Res(2066) + "\r\n";
      // The sentence about changed files is added when the folder watch has noted something, as
      // the user may not have touched the model itself.
      if (folderFilesChanged_.load()) text += Res(2067);
      text += "\r\n" + Res(2064);
      const int32_t answer = Ask(mainWindow_, text, Res(2065), mb::MB_YESNOCANCEL | mb::MB_ICONQUESTION);
      if (answer == mb::IDCANCEL) return false;
      if (answer == mb::IDYES) {
        if (!FileSave()) return false;
      } else {
        try {
          // Answer No: the model in memory is simply dropped, but the page files have been changed
          // on disk and must go back to their stored state.
          RestoreFromBackupFolder();
        } catch (const std::exception& failure) {
          // The saved copies are all that is left of the pages that did not come back: the
          // folder stays, and without its owner mark, so a later open asks before using it.
          keepBackup = true;
          const std::string folder = BackupFolderPath();
          std::remove(Join(folder, kBackupOwnerFile).c_str());
          frmError::Display(1, 1060,
                            std::string(failure.what()) + "\r\n\r\nThe saved page files are kept in [" + folder + "].");
        }
      }
    }
    clsWaitCursor wait;
    try {
      // The pointer is tested so that closing does not create a watcher just to disable it. A
      // failure is ignored, as the rest of the closing has to go on.
      if (m_ModelFolderWatcher != nullptr) EnableWatch(false);
    } catch (const std::exception&) {
    }
    if (IsModelOpen()) {
      StatusBarMessage(modUtility::FormatResString(5514, modelFilePath_));
      const std::string backup = BackupFolderPath();
      // Just a folder marked with this model's path is deleted. A foreign folder the user agreed
      // to use keeps its owner's mark and therefore stays, and so does one that still holds pages
      // that could not be restored.
      if (!keepBackup && modFileSystem::DirectoryExists(backup) && BackupOwnedHere(backup)) {
        // The working directory moves to the program's folder, so the process does not stand in a
        // folder that is about to go.
        if (chdir(modFileSystem::ProgramFolder().c_str()) != 0) modDebug::DebugTrace("chdir failed");
        VARIANT_BOOL removed = VARIANT_FALSE;
        Check(modGlobal::gUtility().Deltree(Bstr(backup), &removed));
        if (!Flag(removed)) Ask(mainWindow_, Res(2074), Res(1042), mb::MB_OK | mb::MB_ICONERROR);
      }
      // What is remembered about earlier copies belongs to this backup folder. Kept, it could make
      // the next RefreshBackupFolder skip files as unchanged.
      backupCopies_.Forget();
      GraphView& graph = Graph();
      Check(graph.Clear());
      Check(graph.Refresh(VARIANT_TRUE));
    }
    modelLock_.Release();
    SetModelFilePath("");
    folderFilesChanged_.store(false);
    EnableModelCommands();
    model_ = {};
    // Comes after model_ has been dropped, so tool windows that are still open are shown again
    // without the closed model.
    RefreshToolWindows();
    StatusBarMessage("");
  } catch (const std::exception& failure) {
    try {
      StatusBarMessage("");
    } catch (const std::exception&) {
    }
    modDebug::DebugTrace("FileClose Error");
    frmError::Display(1, 1024, failure.what());
  }
  return result;
}

bool Application::FileSave() {
  bool stored = false;
  try {
    IDesignerEditors& editors = DesignerEditors();
    std::unique_ptr<IModelVerifier> verifier = editors.NewModelVerifier();
    verifier->IgnoreWarnings(Settings().IgnoreAppValidateWarnings());
    // With the verification window already open, the findings go there and saving carries on.
    // Otherwise the window appears when there are findings, and its answer 2 stops the save.
    if (editors.AppVerifyIsLoaded() && IsModelOpen()) {
      verifier->Verify(Model().get(), ModelFolder());
      editors.AppVerifyDisplay(MainWindow().Window(), *verifier, false);
    } else if (!verifier->Verify(Model().get(), ModelFolder())) {
      if (editors.AppVerifyDisplay(MainWindow().Window(), *verifier, true) == 2) return false;
    }
    if (IsModelOpen()) {
      StatusBarMessage(modUtility::FormatResString(5515, modelFilePath_));
      clsWaitCursor wait;
      stored = StoreModel(Model().get(), modelFilePath_);
      folderFilesChanged_.store(false);
      UpdateCaption();
    } else {
      // Without an open file a name has to be chosen first; FileSaveAs sets the path and calls
      // FileSave again, which then takes the branch above.
      FileSaveAs("");
      stored = false;
    }
    StatusBarMessage("");
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
  }
  return stored;
}

bool Application::StoreModel(IFAModel* model, const std::string& path) {
  try {
    MainWindow().staMain_PanelPicture(2, 3);
    // The watch is off while the designer writes into the folder itself, so its own store is not
    // taken for a change from outside.
    EnableWatch(false);
    if (modFileSystem::FileExists(path)) {
      // The saved-over copy is a copy: the model writer replaces the file only when it succeeds,
      // so the model file stays under its name whatever happens below. An existing copy is kept.
      const size_t dot = path.rfind('.');
      const size_t slash = path.rfind('/');
      // A dot counts as the start of an extension when it comes after the last slash. /a/b/c.fgm
      // gives the stem /a/b/c and the copy /a/b/c.~fg, while /a/b.c/model keeps its whole path as
      // stem.
      const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                   ? path
                                   : path.substr(0, dot);
      std::error_code ignored;
      if (!fs::exists(stem + ".~fg", ignored)) fs::copy_file(path, stem + ".~fg", fs::copy_options::none, ignored);
    }
    Check(model->Store(Bstr(path)));
    // Closing without saving restores from the backup, so it has to match the model file just
    // written; a failed refresh therefore counts as a failed save.
    if (!RefreshBackupFolder(path, model))
      throw RaisedError(0x80040000, "Application", "Could not refresh backup folder");
    EnableWatch(true);
    ClearPanelPicture();
    return true;
  } catch (const std::exception& failure) {
    try {
      ClearPanelPicture();
    } catch (const std::exception&) {
    }
    frmError::Display(1, 1024, failure.what());
    return false;
  }
}

void Application::FileSaveAs(const std::string& path) {
  try {
    if (IsModelOpen()) {
      // The lock goes with the model to its new name; a file another designer has open is not
      // written over.
      if (path != modelFilePath_ && (IsOpenInOtherDesigner(path) || !modelLock_.Acquire(path))) {
        // The attempt on the new path may have cost the lock on the current file, which stays open
        // under its old name, so the lock is taken again.
        modelLock_.Acquire(modelFilePath_);
        Ask(mainWindow_, modUtility::FormatResString(2073, path), Res(1), mb::MB_OK);
        return;
      }
      // A new name in the same folder keeps the backup folder, which now belongs to that name.
      const std::string backup = BackupFolderPath();
      if (BackupFolderOf(path) == backup && BackupOwnedHere(backup))
        modFileSystem::SaveFileText(Join(backup, kBackupOwnerFile), path);
      // FileSave stores to modelFilePath_, so the new path has to be in place before the call.
      SetModelFilePath(path);
      FileSave();
      return;
    }
    ComPtr<IComDlg> dialog(&modGlobal::gComDlg());
    dialog->AddRef();
    Check(dialog->put_Flags(2629646));
    modAutomation::WriteText(dialog.get(), &IComDlg::put_Title, "Save Fieldgate Application");
    modAutomation::WriteText(dialog.get(), &IComDlg::put_InitDir, Settings().DefaultAppFolder());
    modAutomation::WriteText(dialog.get(), &IComDlg::put_Filename, ModelFileName());
    modAutomation::WriteText(dialog.get(), &IComDlg::put_Filter, Res(5001) + Res(5000));
    modAutomation::WriteText(dialog.get(), &IComDlg::put_DefaultExt, "fgm");
    VARIANT_BOOL chosen = VARIANT_FALSE;
    Check(dialog->ShowSave(&chosen));
    const std::string chosenPath = Flag(chosen) ? modAutomation::ReadText(dialog.get(), &IComDlg::get_Path) : "";
    // An empty path means cancelled or nothing chosen; the model is left without a file.
    if (chosenPath.empty()) return;
    SetModelFilePath(chosenPath);
    FileSave();
  } catch (const std::exception& failure) {
    modDebug::DebugTrace(std::string("FileSaveAs Error: ") + failure.what());
  }
}

void Application::FileProperties() {
  try {
    // The dialog is a function set from outside; without one, the command reports that it is
    // missing.
    if (appPropertiesDisplay_) {
      appPropertiesDisplay_(MainWindow().Window());
    } else {
      frmError::DisplayNoResource(1, "The Application Properties dialog is missing.", "frmAppProperties");
    }
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
  }
}

void Application::FileVerifyApp() {
  try {
    IDesignerEditors& editors = DesignerEditors();
    std::unique_ptr<IModelVerifier> verifier = editors.NewModelVerifier();
    verifier->IgnoreWarnings(Settings().IgnoreAppValidateWarnings());
    // A model that passes gets a message of its own here, as the user asked for the check;
    // FileSave passes over that case in silence.
    if (verifier->Verify(Model().get(), ModelFolder())) {
      modAppUtility::ResMsgBox(2052, mb::MB_ICONINFORMATION);
    } else {
      editors.AppVerifyDisplay(MainWindow().Window(), *verifier, false);
    }
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
  }
}

void Application::EnableModelCommands() {
  IMainWindow& window = MainWindow();
  // One answer drives the menus, the tool bar buttons and the drawing tools, so this has to be
  // called after a model has been opened or closed.
  const bool enabled = IsModelOpen();
  for (const char* name : {"mnuFileClose", "mnuFileSave", "mnuFileSaveAs", "mnuFileImportHTML", "mnuFileVerify",
                           "mnuFileProperties", "mnuToolsRun", "mnuToolsScriptManager", "mnuToolsDynamoManager"})
    window.mnuEnabled(name, enabled);
  window.tlbMain_ButtonEnabled(3, enabled);
  window.tlbMain_ButtonEnabled(14, enabled);
  window.tlbDrawing_ButtonsEnabled(enabled);
  window.ResizeFormContents();
}

void Application::RefreshRecentFilesMenu() {
  IMainWindow& window = MainWindow();
  clsMRUFileList& list = RecentFiles();
  // The entries 2 to 10 are hidden first, so a list that has become shorter leaves no old names
  // behind. Entry 1 stays, as it carries the text for an empty list.
  for (int32_t entry = 2; entry <= 10; ++entry) window.mnuFileRecentFilesEntry_Visible(entry, false);
  if (list.FileCount() == 0) {
    window.mnuFileRecentFilesEntry_Caption(1, Res(2062));
    window.mnuFileRecentFilesEntry_Enabled(1, false);
    return;
  }
  window.mnuFileRecentFilesEntry_Enabled(1, true);
  for (int32_t entry = 1; entry <= list.FileCount() && entry <= 10; ++entry) {
    // A file that is gone is passed over without moving the others up, so entry n still stands for
    // file n: with the second file missing, the entries 1 and 3 are filled.
    if (!modFileSystem::FileExists(list.File(entry))) continue;
    window.mnuFileRecentFilesEntry_Caption(entry, list.MenuCaption(entry));
    window.mnuFileRecentFilesEntry_Visible(entry, true);
  }
}

void Application::RefreshToolWindows() {
  IDesignerEditors& editors = DesignerEditors();
  QWidget* owner = MainWindow().Window();
  // Calling Display for a window that is already loaded is how it is brought up to date; windows
  // that are not loaded stay closed.
  if (editors.DynamoManagerIsLoaded()) editors.DynamoManagerDisplay(owner);
  if (editors.ScriptManagerIsLoaded()) editors.ScriptManagerDisplay(owner);
  if (editors.AppVerifyIsLoaded() && IsModelOpen()) {
    std::unique_ptr<IModelVerifier> verifier = editors.NewModelVerifier();
    verifier->IgnoreWarnings(Settings().IgnoreAppValidateWarnings());
    verifier->Verify(Model().get(), ModelFolder());
    editors.AppVerifyDisplay(owner, *verifier, false);
  }
}

void Application::ToolsDynamoManager() {
  try {
    MainWindow().tlbMain_ButtonValue(12, 1);
    DesignerEditors().DynamoManagerDisplay(MainWindow().Window());
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
  }
}

void Application::ToolsRun() { modTestRun::ToolsRun(*this, m_LaunchPageFile); }

void Application::ToolsScriptManager() {
  try {
    MainWindow().tlbMain_ButtonValue(13, 1);
    DesignerEditors().ScriptManagerDisplay(MainWindow().Window());
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
  }
}

// ---- Tools and views ----

class Application::FindLink final : public IFindApplication {
 public:
  // Gives the find dialog the few calls it needs. The reference is borrowed: the Application owns
  // this link and so outlives it.
  explicit FindLink(Application& application) : application_(application) {}
  ComPtr<IFAModel> Model() override { return application_.Model(); }
  void DeselectAllPages() override { application_.DeselectAllPages(); }
  void EnsurePageIsVisible(const std::string& pageName) override { application_.EnsurePageIsVisible(pageName); }
  void SelectPage(const std::string& pageName) override { application_.SelectPage(pageName); }

 private:
  Application& application_;
};

void Application::ToolsOptions(int32_t tab) {
  IMainWindow& window = MainWindow();
  frmOptions::Display(window.Window(), tab, window.OptionsWorkspace());
}

void Application::ToolsHtmlEditor(const std::string& fileName) {
  try {
    const std::string editor = Settings().HtmlEditor();
    // Without a file name the editor is started by itself; with one, the page's file is opened in
    // it.
    if (fileName.empty()) {
      if (editor.empty()) {
        modDebug::DebugTrace("No default HTML editor.");
        return;
      }
      // The command as the user wrote it: a program and its parameters, read as a program
      // reads its command line and never by a shell.
      std::vector<std::string> words = platform::ShellExec::splitParameters(editor);
      // A setting that yields no words names no program, and front() below needs at least one
      // word.
      if (words.empty()) return;
      platform::ShellExec::Request start;
      start.owner = MainWindow().hWnd();
      start.verb = "open";
      start.file = words.front();
      start.parameters.assign(words.begin() + 1, words.end());
      const int32_t answer = platform::ShellExec::execute(start);
      if (modUtility::IsShellExecuteError(answer)) throw std::runtime_error(modUtility::ShellExecuteErrorText(answer));
      return;
    }
    const std::string path = Join(ModelFolder(), fileName);
    // A page whose file is missing gets a new one with the built-in entry text, after a message,
    // so that the editor has something to open.
    if (!modFileSystem::FileExists(path)) {
      Ask(mainWindow_, modUtility::FormatResString(1030, path), Res(1042), mb::MB_OK | mb::MB_ICONERROR);
      if (!modFileSystem::SaveFileText(path, EntryPageText())) throw std::runtime_error("Cannot write [" + path + "].");
    }
    modAppUtility::EditHtmlFile(MainWindow().hWnd(), path, editor);
  } catch (const std::exception& failure) {
    frmError::Display(1, 1029, failure.what());
  }
}

void Application::EditFind() {
  try {
    if (!IsModelOpen()) return;
    if (!findLink_) findLink_ = std::make_unique<FindLink>(*this);
    frmFind::Show(MainWindow().Window(), *findLink_);
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
  }
}

void Application::ViewRefresh() {
  try {
    // The flag false leaves out the repaint at the end of the load, since the full refresh follows
    // here.
    LoadGraphFromModel(false);
    Check(Graph().Refresh(VARIANT_TRUE));
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
  }
}

void Application::ShowHelpContents() {
  IComDlg& dialog = modGlobal::gComDlg();
  Check(dialog.put_hWnd(static_cast<int32_t>(MainWindow().hWnd())));
  VARIANT_BOOL shown = VARIANT_FALSE;
  Check(dialog.ShowHelp(11, 0, Bstr(""), &shown));
}

void Application::ShowAboutBox() { frmAbout::Display(MainWindow().Window()); }

int32_t Application::WindowState() {
  QWidget* window = MainWindow().Window();
  // A missing window is reported as 0, the normal state.
  if (window == nullptr) return 0;
  // Minimised is tested first, as Qt can hold both flags for a window that was maximised before it
  // was minimised.
  if (window->isMinimized()) return 1;
  if (window->isMaximized()) return 2;
  return 0;
}

void Application::WindowState(int32_t state) {
  QWidget* window = MainWindow().Window();
  if (window == nullptr) return;
  // The other state bits, such as full screen, are carried over; just the two size states are
  // replaced. A number other than 1 or 2 clears both and so restores the window.
  const Qt::WindowStates others = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  window->setWindowState(state == 1 ? (others | Qt::WindowMinimized)
                                    : state == 2 ? (others | Qt::WindowMaximized) : others);
}

namespace {

bool InNormalState(const QWidget& window) {
  return (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0;
}

// Shows or hides a bar; a window in the normal state grows or shrinks by it, so the workspace
// keeps its size.
void ToggleBar(QWidget* window, QWidget* bar, bool visible, bool resizesWindow) {
  // isHidden is the opposite of visible when the bar is already in the wanted state: a hidden bar
  // that is to be hidden gives true != false, and nothing is done. isHidden is used because
  // isVisible is also false while the window itself is not shown.
  if (window == nullptr || bar == nullptr || bar->isHidden() != visible) return;
  // Measured before the change, while the bar still has the height it takes up now.
  const int32_t height = bar->height();
  bar->setVisible(visible);
  // A minimised, maximised or full-screen window keeps its size, as its extent is not set by the
  // bars.
  if (resizesWindow && InNormalState(*window))
    window->resize(window->width(), window->height() + (visible ? height : -height));
}

}  // namespace

bool Application::ShowToolbar(int32_t which) {
  if (which != 0 && which != 1) return false;
  QWidget* bar = MainWindow().Bar(which);
  return bar != nullptr && !bar->isHidden();
}

void Application::ShowToolbar(int32_t which, bool visible) {
  IMainWindow& window = MainWindow();
  // Bar 0 changes the height of the window, bar 1 does not. Other numbers do nothing here; the
  // status bar, number 2, has its own pair of methods.
  if (which == 0 || which == 1) ToggleBar(window.Window(), window.Bar(which), visible, which == 0);
  window.ResizeFormContents();
}

bool Application::ShowStatusbar() {
  QWidget* bar = MainWindow().Bar(2);
  return bar != nullptr && !bar->isHidden();
}

void Application::ShowStatusbar(bool visible) {
  IMainWindow& window = MainWindow();
  ToggleBar(window.Window(), window.Bar(2), visible, true);
  if (visible) window.Refresh();
  window.ResizeFormContents();
}

// ---- Backup folder and folder watch ----

IFolderWatcher& Application::ModelFolderWatcher() {
  // Made on first use. The members are set after Advise has worked, and held releases the watcher
  // if an earlier step raises, so a failed attempt leaves no half-connected watcher and the next
  // call starts afresh.
  if (m_ModelFolderWatcher == nullptr) {
    IFolderWatcher* watcher = nullptr;
    Check(CoCreateInstance(CLSID_FolderWatcher, nullptr, CLSCTX_INPROC_SERVER, IID_IFolderWatcher,
                           reinterpret_cast<void**>(&watcher)));
    ComPtr<IFolderWatcher> held(watcher);
    Check(watcher->put_NotifyFilter(16));
    ComPtr<IConnectionPointContainer> container;
    Check(watcher->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put())));
    ComPtr<IConnectionPoint> point;
    Check(container->FindConnectionPoint(DIID_IFolderWatcherEvents, point.put()));
    WatchSink* sink = new WatchSink(folderFilesChanged_);
    const HRESULT advised = point->Advise(sink, &watchCookie_);
    // The sink starts with the reference from new. On failure it is given back here, before Check
    // raises; on success watchSink_ keeps it until the destructor.
    if (FAILED(advised)) sink->Release();
    Check(advised);
    watchSink_ = sink;
    m_ModelFolderWatcher = held.get();
    // held gives up its reference on return, so the member takes one of its own, which the
    // destructor releases.
    m_ModelFolderWatcher->AddRef();
  }
  return *m_ModelFolderWatcher;
}

std::string Application::BackupFolderPath() { return BackupFolderOf(modelFilePath_); }

bool Application::BackupOwnedHere(const std::string& backupFolder) const {
  return ReadOwner(backupFolder) == modelFilePath_;
}

bool Application::RefreshBackupFolder(const std::string& modelFilePath, IFAModel* model) {
  modDebug::DebugTrace("Refreshing Backup Folder...");
  // False comes back in three cases: the user declines a foreign folder, the folder cannot be
  // created, or the user answers No after a failed copy.
  const std::string backup = BackupFolderOf(modelFilePath);
  const std::string appFolder = FolderOf(modelFilePath);
  if (modFileSystem::DirectoryExists(backup)) {
    // A folder of this model is used as it is; one the designer did not make, or one of another
    // model in the same folder, only when the user says so, and it stays theirs.
    if (ReadOwner(backup) != modelFilePath) {
      if (Ask(mainWindow_, Res(1056), Res(1043), mb::MB_YESNO | mb::MB_ICONINFORMATION) == mb::IDNO) return false;
    }
  } else {
    modDebug::DebugTrace("Creating backup folder...");
    if (!modFileSystem::CreateFolder(backup)) {
      modDebug::DebugTrace("Failed to creating backup folder!");
      return false;
    }
    // The mark is written as soon as the folder is made, before the copies, so FileClose can tell
    // it is this model's and delete it. A folder that was already there gets no mark.
    modFileSystem::SaveFileText(Join(backup, kBackupOwnerFile), modelFilePath);
  }
  bool carryOn = true;
  modAutomation::ForEachItem<IFAPage>(PagesOf(model).get(), IID_IFAPage, [&](IFAPage* page) {
    // The callback has no way to end the walk, so after a No the remaining pages are passed over
    // one by one.
    if (!carryOn) return;
    const std::string file = PageHtmlFile(page);
    const std::string source = Join(appFolder, file);
    const std::string target = Join(backup, file);
    modDebug::DebugTrace("     [" + source + "] --> [" + target + "]");
    // A saved copy known to match its source is left alone, which keeps repeated saves of a large
    // model short.
    if (backupCopies_.Unchanged(source, target)) return;
    std::error_code failed;
    backupCopies_.Copy(source, target, failed);
    if (!failed) return;
    std::string text = modUtility::FormatResString(1040, file);
    modDebug::DebugTrace(text);
    if (!modFileSystem::FileExists(source)) text += "\r\n" + modUtility::FormatResString(1041, source);
    // Yes goes on with the next page and accepts that this one has no fresh copy in the backup.
    if (Ask(mainWindow_, text + "\r\n\r\n" + Res(2057), Res(1043), mb::MB_YESNO | mb::MB_ICONINFORMATION) ==
        mb::IDNO)
      carryOn = false;
  });
  return carryOn;
}

void Application::RestoreFromBackupFolder() {
  modDebug::DebugTrace("Restoring From BackUp Folder...");
  const std::string backup = BackupFolderPath();
  const std::string appFolder = ModelFolder();
  // The pages as last stored: every saved copy of theirs comes back, also of pages renamed or
  // deleted since; only files of pages the stored model does not name go, into the trash.
  std::set<std::string> storedFiles;
  std::vector<std::string> storedOrder;
  try {
    // The model file on disk still holds the state before the unsaved changes, so its page list
    // tells which files belong to that state.
    ComPtr<IFAModel> stored = NewModel();
    Check(stored->Load(Bstr(modelFilePath_)));
    modAutomation::ForEachItem<IFAPage>(PagesOf(stored.get()).get(), IID_IFAPage, [&](IFAPage* page) {
      const std::string file = PageHtmlFile(page);
      storedOrder.push_back(file);
      storedFiles.insert(file);
    });
  } catch (const std::exception& failure) {
    // Without the stored model nothing counts as added: no file is removed.
    modDebug::DebugTrace(std::string("Stored model unreadable: ") + failure.what());
    // The load may have failed after part of the list was filled, so both are emptied before the
    // open model's pages take their place. With those pages in the set, the search for added files
    // further down finds nothing.
    storedOrder.clear();
    storedFiles.clear();
    modAutomation::ForEachItem<IFAPage>(PagesOf(Model().get()).get(), IID_IFAPage, [&](IFAPage* page) {
      const std::string file = PageHtmlFile(page);
      storedOrder.push_back(file);
      storedFiles.insert(file);
    });
  }
  std::string failures;
  for (const std::string& file : storedOrder) {
    const std::string source = Join(backup, file);
    const std::string target = Join(appFolder, file);
    modDebug::DebugTrace("     [" + source + "] --> [" + target + "]");
    // A page without a saved copy, for instance one whose copy failed earlier, keeps the file it
    // has.
    if (!modFileSystem::FileExists(source)) continue;
    std::error_code failed;
    modFileSystem::CopyFileContents(source, target, failed);
    // One failed copy does not stop the others. The failures are collected and raised at the end,
    // so FileClose can keep the backup folder.
    if (failed) {
      modDebug::DebugTrace("Copy failed!");
      failures += "\r\n     [" + source + "] --> [" + target + "]";
    }
  }
  std::string added;
  modAutomation::ForEachItem<IFAPage>(PagesOf(Model().get()).get(), IID_IFAPage, [&](IFAPage* page) {
    const std::string file = PageHtmlFile(page);
    if (storedFiles.count(file) != 0) return;
    const std::string target = Join(appFolder, file);
    // The list is one string with a zero character after each path, the form DeleteFiles is given
    // in DeletePages too; std::string keeps such characters inside.
    if (modFileSystem::FileExists(target)) added += target + '\0';
  });
  if (!added.empty()) {
    // No confirmation is asked, since the user has already chosen to close without saving.
    modFileSystem::DeleteFiles(mainWindow_ != nullptr ? mainWindow_->hWnd() : 0, added, "",
                               platform::fileop::FOF_SILENT | platform::fileop::FOF_ALLOWUNDO | platform::fileop::FOF_NOCONFIRMATION);
  }
  if (!failures.empty()) throw RaisedError(0x80040000, "Application", "CopyFile failed:" + failures);
}

// ---- Pages and links ----

namespace {

// Every item of one of the graph's collections, as the interface iid.
template <class Item, class Collection>
std::vector<ComPtr<Item>> GraphItems(Collection& collection, const IID& iid) {
  // The items are gathered in a vector before the caller sees them, so it can remove some while
  // looping, as RemoveLinksFrom does, without disturbing the enumerator.
  std::vector<ComPtr<Item>> items;
  ComPtr<IUnknown> enumeratorObject;
  Check(collection.get_NewEnum(enumeratorObject.put()));
  ComPtr<IEnumVARIANT> enumerator;
  Check(enumeratorObject->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(enumerator.put())));
  for (;;) {
    VARIANT item;
    VariantInit(&item);
    ULONG fetched = 0;
    // A result other than S_OK, failure included, ends the list with what has been gathered so
    // far.
    if (enumerator->Next(1, &item, &fetched) != S_OK || fetched == 0) {
      VariantClear(&item);
      return items;
    }
    ComPtr<Item> object;
    if (item.vt == VT_DISPATCH && item.pdispVal != nullptr)
      item.pdispVal->QueryInterface(iid, reinterpret_cast<void**>(object.put()));
    // QueryInterface has given object a reference of its own, so the variant's can go. Items that
    // lack the interface leave object null and are skipped.
    VariantClear(&item);
    if (object) items.push_back(object);
  }
}

// Keeps a position within 0 and 32767: -5 becomes 0 and 40000 becomes 32767.
int32_t Clamped(int32_t position) { return std::clamp(position, 0, kMaxPosition); }

}  // namespace

std::string Application::PageFilePath(const std::string& fileName) { return Join(ModelFolder(), fileName); }

bool Application::PageFileExists(const std::string& pageName) {
  return modFileSystem::FileExists(PageFilePath(pageName + ".htm"));
}

bool Application::IsValidPageName(const std::string& name) {
  // A page name becomes a file name, so a slash, which would lead out of the model's folder, and
  // the two dot names are refused here. The rest is left to the utility, which is asked about the
  // name with its extension; a failing call counts as not valid.
  if (name.empty() || name.find(' ') != std::string::npos || name.find('/') != std::string::npos) return false;
  if (name == "." || name == "..") return false;
  VARIANT_BOOL valid = VARIANT_FALSE;
  const Bstr text(name + ".htm");
  return SUCCEEDED(modGlobal::gUtility().IsValidFileName(text, &valid)) && Flag(valid);
}

void Application::LoadGraphFromModel(bool repaint) {
  GraphView& graph = Graph();
  // Redrawing is off while the graph is emptied and filled, so the half-built state is not
  // painted.
  SetRedraw(graph, false);
  Check(graph.Clear());
  IFAModel* model = Model().get();
  const std::string entry = modAutomation::ReadText(model, &IFAModel::get_EntryPage);
  const std::string exitPage = modAutomation::ReadText(model, &IFAModel::get_ExitPage);
  const std::string errorPage = modAutomation::ReadText(model, &IFAModel::get_ErrorPage);
  ComPtr<Nodes> nodes = NodesOf(graph);
  modAutomation::ForEachItem<IFAPage>(PagesOf(model).get(), IID_IFAPage, [&](IFAPage* page) {
    const std::string name = PageName(page);
    // The role doubles as the node's picture: 2 entry, 3 exit, 4 error and 1 for other pages, as
    // in PageIcon. The first match wins, so a page that is both entry and exit is shown as the
    // entry.
    const int32_t role = name == entry ? 2 : name == exitPage ? 3 : name == errorPage ? 4 : 1;
    int32_t left = 0;
    int32_t top = 0;
    Check(page->get_Left(&left));
    Check(page->get_Top(&top));
    Variant label{std::string()};
    // The clamping concerns the drawing alone; the model keeps the position it has.
    Variant x(Clamped(left));
    Variant y(Clamped(top));
    Variant tag;
    ComPtr<GraphNode> node;
    Check(nodes->Add(Bstr(name), role, label.get(), x.get(), y.get(), tag.get(), node.put()));
    Check(node->put_ToolTipText(Bstr(modAutomation::ReadText(page, &IFAPage::get_Description))));
  });
  // Edges name their ends by node key, so they are added once the nodes are there.
  ComPtr<Edges> edges = EdgesOf(graph);
  modAutomation::ForEachItem<IFALink>(LinksOf(model).get(), IID_IFALink, [&](IFALink* link) {
    ComPtr<IFAExpression> condition;
    Check(link->get_Condition(condition.put()));
    ComPtr<GraphEdge> edge;
    Check(edges->Add(Bstr(modAutomation::ReadText(link, &IFALink::get_FromPage)),
                     Bstr(modAutomation::ReadText(link, &IFALink::get_ToPage)), edge.put()));
    Check(edge->put_Label(Bstr(modAutomation::ReadText(condition.get(), &IFAExpression::get_Text))));
  });
  SetRedraw(graph, true);
  if (repaint) Check(graph.Refresh(VARIANT_FALSE));
}

ComPtr<IFAPage> Application::AddPage(const std::string& pageName, const std::string& description, int32_t x,
                                     int32_t y, bool repaint) {
  // Reset first, so a call that fails or is cancelled does not pass on the answer of the page
  // before; ImportHtmlPage relies on it.
  addPageWroteFile_ = false;
  ComPtr<IFAPage> page;
  std::string name;
  bool nodeAdded = false;
  try {
    clsWaitCursor wait;
    StatusBarMessage(modUtility::FormatResString(5502, pageName));
    name = pageName.empty() ? UniquePageName("") : pageName;
    if (!IsValidPageName(name)) throw RaisedError(0x80040000, "Application", modUtility::FormatResString(1034, name));
    ComPtr<IFAPageCollection> pages = PagesOf(Model().get());
    // The model comes first, as the new page object supplies the file name used below.
    Check(pages->Add(Bstr(name), Bstr(description), Clamped(x), Clamped(y), page.put()));
    const std::string file = PageHtmlFile(page.get());
    const std::string path = PageFilePath(file);
    const bool exists = modFileSystem::FileExists(path);
    // The preset Yes covers the case where no file is in the way and nothing is asked.
    int32_t answer = mb::IDYES;
    if (exists) {
      answer = Ask(mainWindow_, modUtility::FormatResString(1033, file), Res(2056),
                   mb::MB_YESNOCANCEL | mb::MB_ICONQUESTION);
      // Cancel takes the page out of the model again. No keeps both the page and the file that was
      // found, Yes overwrites the file.
      if (answer == mb::IDCANCEL) {
        Check(pages->Remove(Bstr(name)));
        StatusBarMessage("");
        return {};
      }
    }
    // The user's template is taken if it is set, exists and can be read; otherwise the built-in
    // entry page is used.
    std::string text;
    const std::string templateFile = Settings().HtmlTemplateFile();
    if (templateFile.empty() || !modFileSystem::FileExists(templateFile) ||
        !modFileSystem::GetFileText(templateFile, text))
      text = EntryPageText();
    if (!exists || answer == mb::IDYES) {
      if (!modFileSystem::SaveFileText(path, text))
        throw RaisedError(0x80040000, "Application", "Could not write the page file [" + path + "].");
      addPageWroteFile_ = true;
    }
    GraphView& graph = Graph();
    Variant label{std::string()};
    Variant left(Clamped(x));
    Variant top(Clamped(y));
    Variant tag;
    ComPtr<GraphNode> node;
    Check(NodesOf(graph)->Add(Bstr(name), 1, label.get(), left.get(), top.get(), tag.get(), node.put()));
    nodeAdded = true;
    Check(node->put_Selected(VARIANT_TRUE));
    int32_t nodeX = 0;
    int32_t nodeY = 0;
    // The graph may place the node elsewhere than asked, for instance on its grid, so the position
    // is read back and the model stores what is shown.
    Check(node->get_y(&nodeY));
    Check(node->get_x(&nodeX));
    Check(page->put_Top(Clamped(nodeY)));
    Check(page->put_Left(Clamped(nodeX)));
    if (repaint) Check(graph.Refresh(VARIANT_FALSE));
    StatusBarMessage("");
    return page;
  } catch (const std::exception& failure) {
    // What was added goes again: a page without its node would not show in the graph.
    if (page) {
      try {
        // nodeAdded guards the removal: RemoveNode raises for a missing node, and the page would
        // then stay in the model.
        if (nodeAdded) RemoveNode(Graph(), name);
        Check(PagesOf(Model().get())->Remove(Bstr(name)));
      } catch (const std::exception& undo) {
        modDebug::DebugTrace(std::string("AddPage undo failed: ") + undo.what());
      }
    }
    addPageWroteFile_ = false;
    try {
      StatusBarMessage("");
    } catch (const std::exception&) {
    }
    frmError::Display(1, 1024, failure.what());
    return {};
  }
}

// Works in two passes over names, which is taken by value because the first pass blanks the
// entries that need no more work. That pass refuses the exit and error pages, settles pages
// without a file and collects the files of the others. The user is then asked once about these
// files, and the second pass removes the pages whose file is gone.
void Application::DeletePages(std::vector<std::string> names, bool repaint) {
  GraphView* graph = nullptr;
  try {
    clsWaitCursor wait;
    StatusBarMessage(Res(5501));
    graph = &Graph();
    IFAModel* model = Model().get();
    const std::string exitPage = modAutomation::ReadText(model, &IFAModel::get_ExitPage);
    const std::string errorPage = modAutomation::ReadText(model, &IFAModel::get_ErrorPage);
    std::string files;
    std::vector<std::string> fileNames;
    for (std::string& name : names) {
      if (name.empty()) continue;
      if (name == exitPage || name == errorPage) {
        Ask(mainWindow_, modUtility::FormatResString(1031, Res(name == exitPage ? 2054 : 2055)), Res(1),
            mb::MB_OK | mb::MB_ICONERROR);
        // When several pages were to go, the refused one is also deselected, so it drops out of
        // the selection.
        if (names.size() > 1) {
          if (ComPtr<GraphNode> node = FindNode(*graph, name)) node->put_Selected(VARIANT_FALSE);
        }
        name.clear();
        continue;
      }
      ComPtr<IFAPage> page = FindPage(model, name);
      if (!page) {
        modDebug::DebugTrace("The page [" + name + "] does not exists in the model.");
        name.clear();
        continue;
      }
      const std::string path = PageFilePath(PageHtmlFile(page.get()));
      if (modFileSystem::FileExists(path)) {
        files += path + '\0';
        fileNames.push_back(PageHtmlFile(page.get()));
        continue;
      }
      // name refers to the entry in names that is about to be blanked, which keeps the page out of
      // the second pass; the copy serves the removal below.
      const std::string pageNameCopy = name;
      name.clear();
      if (Ask(mainWindow_, modUtility::FormatResString(1032, path), Res(1042), mb::MB_YESNO | mb::MB_ICONERROR) !=
          mb::IDNO) {
        RemoveNode(*graph, pageNameCopy);
        Check(PagesOf(model)->Remove(Bstr(pageNameCopy)));
        LoadGraphFromModel(true);
      }
    }
    ShowPanelPicture("RecycleBin16x16");
    if (!files.empty()) {
      // The file operation asks nothing: the designer asks before the files go.
      std::string list;
      for (const std::string& file : fileNames) list += (list.empty() ? "" : ", ") + file;
      if (Ask(mainWindow_, modUtility::FormatResString(2071, list), Res(1), mb::MB_YESNO | mb::MB_ICONQUESTION) ==
          mb::IDYES) {
        int16_t flags = platform::fileop::FOF_SILENT | platform::fileop::FOF_NOCONFIRMATION;
        // Allowing undo sends the files to the recycle bin. Holding Shift, or switching the
        // setting off, deletes them for good.
        if (Settings().SendDeletedPagesToRecycleBin() && !modUtility::IsShiftKeyDown()) flags |= platform::fileop::FOF_ALLOWUNDO;
        modFileSystem::DeleteFiles(MainWindow().hWnd(), files, "", flags);
      }
    }
    SetRedraw(*graph, false);
    for (const std::string& name : names) {
      if (name.empty()) continue;
      ComPtr<IFAPage> page = FindPage(model, name);
      // A file that is still there means the user said No or the deletion failed; the page then
      // stays in model and graph.
      if (!page || modFileSystem::FileExists(PageFilePath(PageHtmlFile(page.get())))) continue;
      Check(PagesOf(model)->Remove(Bstr(name)));
      if (FindNode(*graph, name)) RemoveNode(*graph, name);
    }
    SetRedraw(*graph, true);
    if (repaint) Check(graph->Refresh(VARIANT_FALSE));
    ClearPanelPicture();
    StatusBarMessage("");
  } catch (const std::exception& failure) {
    modDebug::DebugTrace(failure.what());
    try {
      ClearPanelPicture();
      StatusBarMessage("");
      // graph is null if the failure came before it was fetched. Otherwise redrawing is switched
      // on again, as the failure may have come while it was off.
      if (graph != nullptr) {
        SetRedraw(*graph, true);
        graph->Refresh(VARIANT_FALSE);
      }
    } catch (const std::exception&) {
    }
  }
}

void Application::DeletePage(const std::string& pageName, bool repaint) {
  try {
    DeletePages({pageName}, repaint);
  } catch (const std::exception&) {
    StatusBarMessage("");
  }
}

bool Application::RenamePage(const std::string& oldName, const std::string& newName, bool repaint) {
  if (oldName == newName) return true;
  // Shows why the rename is refused and returns false, so the checks below can report and leave in
  // one statement.
  const auto refuse = [this](int32_t id, const std::string& name) {
    Ask(mainWindow_, modUtility::FormatResString(id, name), Res(1036), mb::MB_OK | mb::MB_ICONERROR);
    return false;
  };
  try {
    IFAModel* model = Model().get();
    if (!IsValidPageName(newName)) return refuse(1034, newName);
    if (FindPage(model, newName)) return refuse(1035, newName);
    if (!FindPage(model, oldName)) return refuse(1037, oldName);
    const std::string oldPath = PageFilePath(oldName + ".htm");
    const bool hasFile = modFileSystem::FileExists(oldPath);
    // If the user agrees, a page without a file is renamed in model and graph alone, and the file
    // step is left out.
    if (!hasFile && Ask(mainWindow_, modUtility::FormatResString(1038, oldPath), Res(1036),
                        mb::MB_YESNO | mb::MB_ICONERROR) == mb::IDNO) {
      StatusBarMessage("");
      return false;
    }
    clsWaitCursor wait;
    StatusBarMessage(modUtility::FormatResString(5503, oldName, newName));
    // The model first: it is the one that may refuse. Each later step undoes the earlier ones.
    if (FAILED(model->RenamePage(Bstr(oldName), Bstr(newName)))) {
      StatusBarMessage("");
      return refuse(1035, newName);
    }
    GraphView& graph = Graph();
    ComPtr<GraphNode> node = FindNode(graph, oldName);
    try {
      if (node) RekeyNode(*node.get(), newName);
    } catch (const std::exception&) {
      // The graph did not take the new key, so the model goes back to the old name. The outer
      // handler then traces the failure and answers false.
      model->RenamePage(Bstr(newName), Bstr(oldName));
      throw;
    }
    if (repaint) graph.Refresh(VARIANT_FALSE);
    if (!hasFile) {
      StatusBarMessage("");
      return true;
    }
    const std::string newPath = PageFilePath(newName + ".htm");
    // The rename counts as done when the call returns 0 and the file is found under its new name.
    if (modFileSystem::FileRename(MainWindow().hWnd(), oldPath, newPath, "",
                                  platform::fileop::FOF_NOERRORUI | platform::fileop::FOF_NOCONFIRMATION) == 0 &&
        modFileSystem::FileExists(newPath)) {
      StatusBarMessage("");
      return true;
    }
    // The file kept its old name, so model and node go back to it as well and the three agree
    // again.
    model->RenamePage(Bstr(newName), Bstr(oldName));
    if (node) RekeyNode(*node.get(), oldName);
    Ask(mainWindow_, modUtility::FormatResString(1039, oldName, newName), Res(1036), mb::MB_OK | mb::MB_ICONERROR);
    StatusBarMessage("");
    return false;
  } catch (const std::exception& failure) {
    modDebug::DebugTrace(std::string("Exception in gApplication.RenamePage: ") + failure.what());
    try {
      StatusBarMessage("");
    } catch (const std::exception&) {
    }
    return false;
  }
}

ComPtr<IFALink> Application::AddLink(const std::string& fromPage, const std::string& toPage, const std::string& label,
                                     bool repaint) {
  try {
    ComPtr<IFALink> link;
    // The model comes first; if it refuses the link, no edge is drawn for it.
    Check(LinksOf(Model().get())->Add(Bstr(fromPage), Bstr(toPage), link.put()));
    GraphView& graph = Graph();
    ComPtr<GraphEdge> edge;
    Check(EdgesOf(graph)->Add(Bstr(fromPage), Bstr(toPage), edge.put()));
    // The label goes on the edge alone; the condition of the returned link is left for the caller
    // to set.
    Check(edge->put_Label(Bstr(label)));
    if (repaint) Check(graph.Refresh(VARIANT_FALSE));
    return link;
  } catch (const std::exception& failure) {
    modDebug::DebugTrace(std::string("Exception in Application.AddLink: ") + failure.what());
    return {};
  }
}

void Application::RemoveLink(const std::string& fromPage, const std::string& toPage, bool repaint) {
  try {
    Check(LinksOf(Model().get())->Remove(Bstr(fromPage), Bstr(toPage)));
    GraphView& graph = Graph();
    // The result is not checked: once the model has dropped the link, an edge that is already
    // missing is no error.
    EdgesOf(graph)->Remove(Bstr(fromPage), Bstr(toPage));
    if (repaint) Check(graph.Refresh(VARIANT_FALSE));
  } catch (const std::exception& failure) {
    modDebug::DebugTrace(std::string("Exception in Application.RemoveLink: ") + failure.what());
  }
}

void Application::RemoveLinksFrom(const std::string& fromPage, bool repaint) {
  try {
    Check(Model()->RemoveLinksFrom(Bstr(fromPage)));
    GraphView& graph = Graph();
    ComPtr<Edges> edges = EdgesOf(graph);
    // The model drops the page's outgoing links in one call, while the edges are compared one by
    // one by their starting node; edges that lead to the page stay.
    for (const ComPtr<GraphEdge>& edge : GraphItems<GraphEdge>(*edges.get(), IID_GraphEdge)) {
      BSTR from = nullptr;
      BSTR to = nullptr;
      Check(edge->get_FromNode(&from));
      const std::string fromText = modAutomation::TakeText(from);
      Check(edge->get_ToNode(&to));
      const std::string toText = modAutomation::TakeText(to);
      if (fromText == fromPage) Check(edges->Remove(Bstr(fromText), Bstr(toText)));
    }
    if (repaint) Check(graph.Refresh(VARIANT_FALSE));
  } catch (const std::exception& failure) {
    modDebug::DebugTrace(std::string("Exception in Application.RemoveLink: ") + failure.what());
  }
}

void Application::SetEntryPage(const std::string& pageName, bool repaint) {
  try {
    IFAModel* model = Model().get();
    // An unknown page leaves the current entry page in place.
    if (!FindPage(model, pageName)) return;
    GraphView& graph = Graph();
    const std::string current = modAutomation::ReadText(model, &IFAModel::get_EntryPage);
    if (!current.empty()) {
      if (ComPtr<GraphNode> node = FindNode(graph, current)) {
        // The earlier entry page gets the normal picture back. It is looked up with FindNode, so a
        // missing node does not stop the change.
        Check(node->put_ImageIndex(1));
        Check(node->Refresh());
      }
    }
    ComPtr<GraphNode> node = NodeOf(graph, pageName);
    BSTR key = nullptr;
    Check(node->get_Key(&key));
    // The name is written as the graph's key has it, not as the caller spelled it.
    modAutomation::WriteText(model, &IFAModel::put_EntryPage, modAutomation::TakeText(key));
    Check(node->put_ImageIndex(2));
    Check(node->Refresh());
    if (repaint) Check(graph.Refresh(VARIANT_FALSE));
  } catch (const std::exception& failure) {
    modDebug::DebugTrace(std::string("Exception in Application.SetEntryPage: ") + failure.what());
  }
}

void Application::SelectPage(const std::string& pageName) {
  try {
    Check(NodeOf(Graph(), pageName)->put_Selected(VARIANT_TRUE));
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
  }
}

// Unlike SelectPage, this raises to the caller when the page has no node.
bool Application::EnsurePageIsVisible(const std::string& pageName) {
  VARIANT_BOOL visible = VARIANT_FALSE;
  Check(NodeOf(Graph(), pageName)->EnsureVisible(&visible));
  return Flag(visible);
}

void Application::DeselectAllPages() {
  ComPtr<Nodes> nodes = NodesOf(Graph());
  for (const ComPtr<GraphNode>& node : GraphItems<GraphNode>(*nodes.get(), IID_GraphNode)) Check(node->put_Selected(VARIANT_FALSE));
}

std::vector<std::string> Application::SelectedPageNames() { return SelectedKeys(Graph()); }

std::string Application::SelectedPageName() {
  std::vector<std::string> names;
  try {
    names = SelectedKeys(Graph());
  } catch (const RaisedError& failure) {
    // This handler stands before the general one because a RaisedError also names its source,
    // which becomes the caption of the message.
    Ask(mainWindow_, failure.what(), failure.source(), mb::MB_OK | mb::MB_ICONERROR);
    return {};
  } catch (const std::exception& failure) {
    Ask(mainWindow_, failure.what(), "Application", mb::MB_OK | mb::MB_ICONERROR);
    return {};
  }
  // With several pages selected, the first one the graph lists counts.
  return names.empty() ? std::string() : names.front();
}

ComPtr<IFAPage> Application::SelectedPage() {
  try {
    const std::string name = SelectedPageName();
    if (name.empty()) return {};
    return FindPage(Model().get(), name);
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
    return {};
  }
}

std::string Application::UniquePageName(const std::string& name) {
  // A free name is returned as it is. If Order and Order1 are taken, the answer is Order2. An
  // empty name starts from resource text 2 and gets a number in any case.
  IFAModel* model = Model().get();
  if (!name.empty() && !FindPage(model, name)) return name;
  const std::string base = name.empty() ? Res(2) : name;
  for (int32_t number = 1;; ++number) {
    const std::string candidate = base + std::to_string(number);
    if (!FindPage(model, candidate)) return candidate;
  }
}

std::string Application::UniqueDynamoName(const std::string& name) {
  ComPtr<IFADynamoMgr> manager;
  Check(Model()->get_DynamoMgr(manager.put()));
  ComPtr<IFADynamoCollection> dynamos;
  Check(manager->get_Dynamos(dynamos.put()));
  // The numbering follows UniquePageName but is tested against the model's dynamos. A null item
  // means the name is free, while a failing call raises.
  const auto taken = [&](const std::string& candidate) {
    ComPtr<IFADynamo> dynamo;
    Check(dynamos->Item(Bstr(candidate), dynamo.put()));
    return static_cast<bool>(dynamo);
  };
  if (!name.empty() && !taken(name)) return name;
  const std::string base = name.empty() ? Res(5608) : name;
  for (int32_t number = 1;; ++number) {
    const std::string candidate = base + std::to_string(number);
    if (!taken(candidate)) return candidate;
  }
}

void Application::FileImportHTMLFile() {
  try {
    IComDlg& dialog = modGlobal::gComDlg();
    Check(dialog.put_hWnd(MainWindow().hWnd()));
    Check(dialog.put_Flags(2628108));
    modAutomation::WriteText(&dialog, &IComDlg::put_Title, Res(5016));
    modAutomation::WriteText(&dialog, &IComDlg::put_InitDir, ModelFolder());
    modAutomation::WriteText(&dialog, &IComDlg::put_Filter, Res(5002) + Res(5000));
    modAutomation::WriteText(&dialog, &IComDlg::put_Filename, "");
    VARIANT_BOOL chosen = VARIANT_FALSE;
    Check(dialog.ShowOpen(&chosen));
    if (!Flag(chosen)) return;
    const std::string list = modAutomation::ReadText(&dialog, &IComDlg::get_Path);
    std::vector<std::string> items;
    size_t begin = 0;
    // The dialog returns one text with bars between the parts; what follows the last bar is added
    // after the loop, even if it is empty.
    for (size_t bar = list.find('|'); bar != std::string::npos; bar = list.find('|', begin)) {
      items.push_back(list.substr(begin, bar - begin));
      begin = bar + 1;
    }
    items.push_back(list.substr(begin));
    std::vector<std::string> files;
    // One chosen file comes as its path and a bar, which makes two parts. For several, the folder
    // comes first and the names follow: /a|x.htm|y.htm| gives four parts, of which the middle two
    // become /a/x.htm and /a/y.htm.
    if (items.size() == 2) {
      files.push_back(items[0]);
    } else {
      for (size_t i = 1; i + 1 < items.size(); ++i) files.push_back(Join(items[0], items[i]));
    }
    // The pages are laid out on a slant, at 20/20, 60/30, 100/40 and so on, so they do not hide
    // one another.
    int32_t x = 20;
    int32_t y = 20;
    for (const std::string& file : files) {
      ImportHtmlPage(file, x, y);
      x += 40;
      y += 10;
    }
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
  }
}

bool Application::ImportHtmlPage(const std::string& htmlFilePath, int32_t x, int32_t y) {
  std::string stem = fs::path(htmlFilePath).stem().string();
  // Page names may not hold spaces: /in/My Page.html becomes My_Page, and UniquePageName adds a
  // number if that is taken.
  std::replace(stem.begin(), stem.end(), ' ', '_');
  const std::string name = UniquePageName(stem);
  GraphView& graph = Graph();
  VARIANT_BOOL snap = VARIANT_FALSE;
  // Snapping is off while the page is added, so the small steps between imported pages are kept.
  // The earlier setting goes back right after AddPage, before the test that may raise.
  Check(graph.get_SnapToGrid(&snap));
  VARIANT_BOOL off = VARIANT_FALSE;
  Check(graph.put_SnapToGrid(&off));
  ComPtr<IFAPage> page = AddPage(name, "", x, y, true);
  Check(graph.put_SnapToGrid(&snap));
  // AddPage also returns null when the user cancels. The exception is caught outside the loop in
  // FileImportHTMLFile, so the remaining files are not imported either.
  if (!page) throw RaisedError(0x80040000, "Application", "The page [" + name + "] was not added.");
  std::string text;
  // If the source cannot be read, the page stays with the text AddPage gave it.
  if (!modFileSystem::GetFileText(htmlFilePath, text)) return false;
  // An answer No to overwriting keeps the file as it was.
  if (!AddPageWroteFile()) return false;
  // AddPage has filled the file with the template or the built-in text, which the imported text
  // now replaces.
  if (!modFileSystem::SaveFileText(PageFilePath(PageHtmlFile(page.get())), text))
    throw RaisedError(0x80040000, "Application", "Could not write the page file of [" + name + "].");
  return true;
}
