/*
 * Carries calls both ways between the designer's main window and the application object. What the
 * window asks for goes through ApplicationLink to modGlobal::gApplication(); what the application
 * asks for arrives at frmMainBinding, which turns panel numbers, button positions and entry names
 * into the controls of form_. The link must exist before the form, and the binding must be the
 * named main window before the form loads. Register and InstallDialogs only store callbacks, so
 * windows and dialogs are made when those are called.
 */
#include "forms/frmMainBinding.h"

#include <QAction>

#include "forms/IMainWindowApplication.h"
#include "forms/controls/ImageList.h"
#include "forms/controls/StatusBar.h"
#include "forms/controls/Toolbar.h"
#include "forms/frmAppProperties.h"
#include "forms/frmMain.h"
#include "forms/frmMainMenus.h"
#include "forms/frmNewApp.h"
#include "shell/modAppUtility.h"
#include "shell/Application.h"
#include "shell/modGlobal.h"

// The application object, reached on each call: it is made on its first use, after the window
// named itself the main window.
class frmMainBinding::ApplicationLink final : public IMainWindowApplication {
 public:
  bool IsModelOpen() override { return modGlobal::gApplication().IsModelOpen(); }
  platform::ComPtr<IFAModel> Model() override {
    Application& application = modGlobal::gApplication();
    // With no model open the result is an empty pointer and application.Model() is not called. The
    // menus rely on this: they test the pointer before they read the model's pages.
    return application.IsModelOpen() ? application.Model() : platform::ComPtr<IFAModel>();
  }
  platform::ComPtr<IFAPage> AddPage(const std::string& PageName, const std::string& Description, int32_t Left,
                                    int32_t Top, bool Repaint) override {
    return modGlobal::gApplication().AddPage(PageName, Description, Left, Top, Repaint);
  }
  platform::ComPtr<IFALink> AddLink(const std::string& FromPage, const std::string& ToPage, const std::string& Label,
                                    bool Repaint) override {
    return modGlobal::gApplication().AddLink(FromPage, ToPage, Label, Repaint);
  }
  bool RenamePage(const std::string& OldName, const std::string& NewName, bool Repaint) override {
    return modGlobal::gApplication().RenamePage(OldName, NewName, Repaint);
  }
  std::string SelectedPageName() override { return modGlobal::gApplication().SelectedPageName(); }
  bool FileClose(bool AskToSave) override { return modGlobal::gApplication().FileClose(AskToSave); }
  clsMRUFileList& RecentFiles() override { return modGlobal::gApplication().RecentFiles(); }
  bool Modified() override { return modGlobal::gApplication().Modified(); }
  void UpdateCaption() override { modGlobal::gApplication().UpdateCaption(); }
  bool FileOpen(const std::string& Path) override { return modGlobal::gApplication().FileOpen(Path); }
  std::string ModelFolder() override { return modGlobal::gApplication().ModelFolder(); }
  platform::ComPtr<IFAPage> SelectedPage() override { return modGlobal::gApplication().SelectedPage(); }
  std::vector<std::string> SelectedPageNames() override { return modGlobal::gApplication().SelectedPageNames(); }
  void DeselectAllPages() override { modGlobal::gApplication().DeselectAllPages(); }
  // The names come by value and are moved on, so a caller that passes a named vector keeps its own
  // copy.
  void DeletePages(std::vector<std::string> Names, bool Repaint) override {
    modGlobal::gApplication().DeletePages(std::move(Names), Repaint);
  }
  bool ImportHtmlPage(const std::string& HtmlFilePath, int32_t X, int32_t Y) override {
    return modGlobal::gApplication().ImportHtmlPage(HtmlFilePath, X, Y);
  }
  void ToolsRun() override { modGlobal::gApplication().ToolsRun(); }
  // The window's view of this command has no arguments; the three empty values and the flag are
  // filled in here, so the menu entry and the tool bar button make the same call.
  void FileNew() override { modGlobal::gApplication().FileNew({}, {}, {}, true); }
  bool FileSave() override { return modGlobal::gApplication().FileSave(); }
  void FileSaveAs() override { modGlobal::gApplication().FileSaveAs({}); }
  void FileImportHTMLFile() override { modGlobal::gApplication().FileImportHTMLFile(); }
  void FileVerifyApp() override { modGlobal::gApplication().FileVerifyApp(); }
  void FileProperties() override { modGlobal::gApplication().FileProperties(); }
  void RefreshRecentFilesMenu() override { modGlobal::gApplication().RefreshRecentFilesMenu(); }
  void SetEntryPage(const std::string& PageName, bool Repaint) override {
    modGlobal::gApplication().SetEntryPage(PageName, Repaint);
  }
  void ToolsScriptManager() override { modGlobal::gApplication().ToolsScriptManager(); }
  void ToolsDynamoManager() override { modGlobal::gApplication().ToolsDynamoManager(); }
  void ToolsHtmlEditor(const std::string& PageFile) override { modGlobal::gApplication().ToolsHtmlEditor(PageFile); }
  void ToolsOptions(int32_t Tab) override { modGlobal::gApplication().ToolsOptions(Tab); }
  void EditFind() override { modGlobal::gApplication().EditFind(); }
  void ViewRefresh() override { modGlobal::gApplication().ViewRefresh(); }
  void ShowHelpContents() override { modGlobal::gApplication().ShowHelpContents(); }
  void ShowAboutBox() override { modGlobal::gApplication().ShowAboutBox(); }
  void ShowToolbar(int32_t Which, bool Visible) override { modGlobal::gApplication().ShowToolbar(Which, Visible); }
  void ShowStatusbar(bool Visible) override { modGlobal::gApplication().ShowStatusbar(Visible); }
};

// application_ is declared before form_ and so is built first, because the form keeps a reference
// to the link. Destruction runs the other way round: the form goes while the link still exists.
// Swapping the two members would break both.
frmMainBinding::frmMainBinding()
    : application_(std::make_unique<ApplicationLink>()), form_(std::make_unique<frmMain>(*application_)) {
  // Set before Load, since the load handler can reach the application object, which is made on
  // first use and needs a named main window by then.
  modGlobal::SetMainWindow(this);
  form_->Load();
}

frmMainBinding::~frmMainBinding() {
  // Cleared only while it still names this binding, so a binding that has taken over since is left
  // in place. This body runs before the members are destroyed, so the global pointer is gone
  // before the form is.
  if (modGlobal::MainWindow() == this) modGlobal::SetMainWindow(nullptr);
}

void frmMainBinding::Register() {
  // Registering makes no window. The constructor runs Load, so the window is configured and shown
  // when the factory is called.
  RegisterMainWindowFactory([] { return std::unique_ptr<IMainWindow>(new frmMainBinding()); });
}

void frmMainBinding::InstallDialogs(Application& application) {
  // Only a result of 1 counts as accepted and is returned as 1; another result, such as 0, becomes
  // 2.
  application.SetNewAppDisplay([](QWidget* owner, std::string& name, std::string& folder, std::string& report) {
    // A dialog that failed is a cancel.
    return frmNewApp::Display(owner, name, folder, report) == 1 ? 1 : 2;
  });
  // The application is captured by reference and must outlive the stored callback. The model
  // pointer held in the condition keeps its reference until the dialog returns, and without a
  // model no dialog appears.
  application.SetAppPropertiesDisplay([&application](QWidget* owner) {
    if (platform::ComPtr<IFAModel> model = application.Model()) frmAppProperties::Display(owner, *model.get());
  });
  // This callback is kept outside the application object, so it must not be called after that
  // object is gone.
  modAppUtility::SetOptionsOpener([&application](int32_t tab) { application.ToolsOptions(tab); });
}

// A borrowed pointer: the form is made without a parent widget and form_ owns it, so a caller must
// not delete it.
QWidget* frmMainBinding::Window() { return form_.get(); }
platform::WindowHandle frmMainBinding::hWnd() { return form_->hWnd(); }
std::string frmMainBinding::Caption() { return form_->windowTitle().toStdString(); }
void frmMainBinding::Caption(const std::string& caption) { form_->setWindowTitle(QString::fromStdString(caption)); }
void frmMainBinding::Refresh() { form_->update(); }
void frmMainBinding::ResizeFormContents() { form_->ResizeFormContents(); }
GraphView* frmMainBinding::gvWorkspace() { return form_->gvWorkspace(); }
int32_t frmMainBinding::imlModel_hImageList() { return form_->imlModel().hImageList(); }

std::string frmMainBinding::staMain_PanelText(int32_t panel) { return form_->staMain().Panels()(panel).Text(); }
void frmMainBinding::staMain_PanelText(int32_t panel, const std::string& text) {
  form_->staMain().Panels()(panel).setText(text);
}
// The picture is looked up by key in the standard tool bar's image list, not in a list of the
// status bar's own. The overload below takes a position in the same list.
void frmMainBinding::staMain_PanelPicture(int32_t panel, const std::string& imageKey) {
  form_->staMain().Panels()(panel).setPicture(form_->imlMainToolbar().ListImages()(imageKey).Picture());
}
void frmMainBinding::staMain_PanelPicture(int32_t panel, int32_t imageIndex) {
  form_->staMain().Panels()(panel).setPicture(form_->imlMainToolbar().ListImages()(imageIndex).Picture());
}
// An empty pixmap stands for no picture, so the panel itself stays and keeps its text.
void frmMainBinding::staMain_ClearPanelPicture(int32_t panel) { form_->staMain().Panels()(panel).setPicture(QPixmap()); }
void frmMainBinding::staMain_Refresh() { form_->staMain().update(); }

void frmMainBinding::tlbMain_ButtonEnabled(int32_t index, bool enabled) {
  form_->tlbMain().Buttons()(index).setEnabled(enabled);
}
void frmMainBinding::tlbMain_ButtonValue(int32_t index, int32_t value) { form_->tlbMain().Buttons()(index).setValue(value); }
void frmMainBinding::tlbDrawing_ButtonsEnabled(bool enabled) {
  Toolbar& drawing = form_->tlbDrawing();
  // Buttons are counted from 1 up to and including Count, so with 5 buttons the loop visits 1 to
  // 5, and an empty bar is left alone.
  for (int32_t i = 1; i <= drawing.Buttons().Count(); ++i) drawing.Buttons()(i).setEnabled(enabled);
}

void frmMainBinding::mnuEnabled(const std::string& name, bool enabled) {
  // Names are those given when the menu bar was built. A name that is not found gives null and the
  // call does nothing, so a misspelt name shows no error.
  if (QAction* entry = form_->Menus().Entry(name)) entry->setEnabled(enabled);
}

namespace {
QAction* recentEntry(frmMain& form, int32_t index) {
  // Entries are numbered from 1 but stored from 0: index 1 is slot 0 and index 10 is slot 9.
  // Numbers outside 1 to 10 give null, which the three callers below skip, so a longer list cannot
  // reach past the array.
  if (index < 1 || index > 10) return nullptr;
  return form.Menus().mnuFileRecentFilesEntry[static_cast<size_t>(index - 1)];
}
}  // namespace

void frmMainBinding::mnuFileRecentFilesEntry_Caption(int32_t index, const std::string& caption) {
  if (QAction* entry = recentEntry(*form_, index)) entry->setText(QString::fromStdString(caption));
}
void frmMainBinding::mnuFileRecentFilesEntry_Visible(int32_t index, bool visible) {
  if (QAction* entry = recentEntry(*form_, index)) entry->setVisible(visible);
}
void frmMainBinding::mnuFileRecentFilesEntry_Enabled(int32_t index, bool enabled) {
  if (QAction* entry = recentEntry(*form_, index)) entry->setEnabled(enabled);
}

// The bars stay owned by the form. Numbers other than 0, 1 and 2 give null, so a caller has to
// test the result.
QWidget* frmMainBinding::Bar(int32_t which) {
  switch (which) {
    case 0: return &form_->CoolBar1();
    case 1: return &form_->CoolBar2();
    case 2: return &form_->staMain();
    default: return nullptr;
  }
}

// The address of an object the form owns, so it is valid only as long as this binding lives.
IOptionsWorkspace* frmMainBinding::OptionsWorkspace() { return &form_->OptionsWorkspace(); }
