// The main window offscreen with the real graph view, subclassing component and model server:
// its start, its minimum size, the drawing tools driven by input events, the rename rule, the
// write-back of moved pages, Escape, the close, the Edit commands over the real clipboard, and
// drags out of and drops onto the workspace and the rest of the window.
#include "forms/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWhatsThis>
#include <QChildEvent>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QScreen>
#include <QWindow>
#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "GraphViewLib.h"
#include "IComDlg.h"
#include "ShellTestSupport.h"
#include "designer_fixture.h"
#include "model_fixture.h"
#include "recording_shell.h"
#include "workspace_input.h"
#include "forms/IMainWindowApplication.h"
#include "forms/controls/ImageList.h"
#include "forms/controls/StatusBar.h"
#include "forms/controls/Toolbar.h"
#include "forms/frmMainMenus.h"
#include "platform/clipboard.h"
#include "platform/com/bstr.h"
#include "platform/com/sinkobject.h"
#include "platform/cursor.h"
#include "platform/qtapplication.h"
#include "platform/registry.h"
#include "platform/xvfb.h"
#include "platform/shellexec.h"
#include "shell/Forms.h"
#include "shell/IDesignerEditors.h"
#include "shell/clsCFDocument.h"
#include "shell/clsCustomClipboard.h"
#include "shell/clsLine.h"
#include "shell/clsMRUFileList.h"
#include "shell/clsSettings.h"
#include "shell/modAutomation.h"
#include "shell/modCF.h"
#include "shell/modGlobal.h"
#include "shell/modResources.h"

namespace {

// The clipboard's format table and lock are this test run's own.
const std::string kRuntime = platform::test::useScratchRuntimeFolder();

using platform::ComPtr;
using modAutomation::Check;

using modeltest::Bstr;
using platform::comtest::i4;

// Builds the COM form of an omitted optional argument: a VARIANT of type VT_ERROR that carries
// DISP_E_PARAMNOTFOUND. An empty VARIANT would count as a value that was passed. It owns no
// memory, so callers need not clear it.
VARIANT missing() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

// The application object's part the window uses, over a real model; it mirrors pages and links
// into the window's graph as the shell does and records every call.
class TestApplication final : public IMainWindowApplication {
 public:
  // Once the servers are registered.
  void start() {
    // Model() hands out a null pointer until this has run, and addPage, addLink, page, hasLink and
    // Modified all go through model_. The fixture therefore calls start() in SetUp, before a test
    // can open a window.
    Check(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                           reinterpret_cast<void**>(model_.put())));
  }
  // Not owned. MainWindowTest::open sets it after the window is constructed and before Load, so
  // the selection methods and addPage, which reach the graph through it, may be called only once
  // open() has got that far.
  frmMain* window = nullptr;
  // Commands in the order they arrived, with their arguments spelled out. Tests compare the whole
  // list exactly, so each new entry written here can break them. Plain queries and caption updates
  // are left out for that reason: a timer asking for them must not disturb the comparison.
  std::vector<std::string> calls;
  // What RenamePage answers. The method changes neither model nor graph, so after a successful
  // rename a page is still found under its old key while its node shows the new label.
  bool renameResult = true;
  bool cancelAddPage = false;
  bool failClose = false;
  bool closeResult = true;
  clsMRUFileList recent;

  bool open = true;
  bool IsModelOpen() override { return open; }
  ComPtr<IFAModel> Model() override { return model_; }
  ComPtr<IFAPage> AddPage(const std::string& name, const std::string& description, int32_t left, int32_t top,
                          bool) override {
    // Recorded before the cancel flag is looked at, so a cancelled insert still leaves one entry.
    // The name is logged as it came in: a page inserted without one shows as "AddPage(,134,104)"
    // although it is then added as NewPage1.
    calls.push_back("AddPage(" + name + "," + std::to_string(left) + "," + std::to_string(top) + ")");
    if (cancelAddPage) return {};
    return addPage(name.empty() ? uniqueName() : name, description, left, top, true);
  }
  ComPtr<IFALink> AddLink(const std::string& from, const std::string& to, const std::string&, bool) override {
    calls.push_back("AddLink(" + from + "," + to + ")");
    return addLink(from, to);
  }
  bool RenamePage(const std::string& oldName, const std::string& newName, bool) override {
    calls.push_back("RenamePage(" + oldName + "," + newName + ")");
    return renameResult;
  }
  std::string SelectedPageName() override {
    // The selected keys come back as an array of BSTRs inside a VARIANT. The first one is copied
    // into a std::string before VariantClear frees the array and its strings. No array, or one
    // with no elements, gives an empty name, which SelectedPage turns into a null page.
    VARIANT keys;
    VariantInit(&keys);
    Check(window->gvWorkspace()->get_SelectedNodes(&keys));
    std::string first;
    if ((keys.vt & VT_ARRAY) != 0 && keys.parray != nullptr && keys.parray->rgsabound[0].cElements > 0) {
      first = platform::fromBstr(static_cast<BSTR*>(keys.parray->pvData)[0]);
    }
    VariantClear(&keys);
    return first;
  }
  bool FileClose(bool ask) override {
    calls.push_back(std::string("FileClose(") + (ask ? "1" : "0") + ")");
    // Thrown after the call is logged, so a test can tell a close that failed from one that was
    // never asked for.
    if (failClose) throw std::runtime_error("The disk went away.");
    return closeResult;
  }
  clsMRUFileList& RecentFiles() override { return recent; }
  bool Modified() override {
    VARIANT_BOOL modified = VARIANT_FALSE;
    Check(model_->get_Modified(&modified));
    // Compared with VARIANT_FALSE because COM's true is -1, not 1; testing for equality with 1
    // would miss it.
    return modified != VARIANT_FALSE;
  }
  // Counted apart from calls so that a test can ask how often the caption was refreshed without
  // its command list growing.
  void UpdateCaption() override { ++captionUpdates; }
  int captionUpdates = 0;
  bool FileOpen(const std::string& path) override {
    calls.push_back("FileOpen(" + path + ")");
    return true;
  }
  std::string ModelFolder() override { return folder; }
  std::string folder;
  ComPtr<IFAPage> SelectedPage() override {
    const std::string name = SelectedPageName();
    return name.empty() ? ComPtr<IFAPage>() : page(name);
  }
  std::vector<std::string> SelectedPageNames() override {
    VARIANT keys;
    VariantInit(&keys);
    Check(window->gvWorkspace()->get_SelectedNodes(&keys));
    std::vector<std::string> names;
    if ((keys.vt & VT_ARRAY) != 0 && keys.parray != nullptr) {
      // Reads the array's storage directly. The index runs to cElements of the first dimension,
      // and each string is copied before the VARIANT is cleared below.
      for (uint32_t i = 0; i < keys.parray->rgsabound[0].cElements; ++i)
        names.push_back(platform::fromBstr(static_cast<BSTR*>(keys.parray->pvData)[i]));
    }
    VariantClear(&keys);
    return names;
  }
  void DeselectAllPages() override {
    calls.push_back("DeselectAllPages");
    // The names are taken as a snapshot before the first node is changed, so clearing one
    // selection cannot disturb the walk over the rest.
    for (const std::string& name : SelectedPageNames()) {
      ComPtr<Nodes> nodes;
      Check(window->gvWorkspace()->get_Nodes(nodes.put()));
      VARIANT key;
      VariantInit(&key);
      key.vt = VT_BSTR;
      // The VARIANT owns this string once it is stored here. VariantClear releases it right after
      // the lookup, and the node stays usable because it is held by its own reference.
      key.bstrVal = platform::toBstr(name);
      ComPtr<GraphNode> node;
      Check(nodes->get_Item(key, node.put()));
      VariantClear(&key);
      Check(node->put_Selected(VARIANT_FALSE));
    }
  }
  void DeletePages(std::vector<std::string> names, bool) override {
    std::string joined;
    // Joins the names with commas for the log and removes nothing: pages and nodes stay where they
    // are and stay selected. Asking for a second delete therefore yields the same list again.
    for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
    calls.push_back("DeletePages(" + joined + ")");
  }
  bool ImportHtmlPage(const std::string& path, int32_t x, int32_t y) override {
    calls.push_back("ImportHtmlPage(" + path + "," + std::to_string(x) + "," + std::to_string(y) + ")");
    // The failing path is logged first and throws before a page is added, so the log ends with the
    // file that failed and no later file appears in it.
    if (path == failImport) throw std::runtime_error("The disk is full.");
    // A selected page named after the file, as the application adds it.
    std::string name = std::filesystem::path(path).stem().string();
    // Spaces become underscores, so "/drop/Order Form.htm" has the stem "Order Form" and gives the
    // page Order_Form.
    std::replace(name.begin(), name.end(), ' ', '_');
    // A page that already bears the name is kept and nothing is added, so the same files can be
    // imported twice in one test. It also lets the model's own page file be imported without a
    // duplicate page.
    if (!page(name)) addPage(name, "", x, y, true);
    // False means that the page exists but the file's text did not become its text. The window
    // must then leave a cut file where it is.
    return notCopied.count(path) == 0;
  }
  // Imports whose file's text does not become the page's, and one that fails.
  std::set<std::string> notCopied;
  std::string failImport;
  void ToolsRun() override { calls.push_back("ToolsRun"); }
  void FileNew() override { calls.push_back("FileNew"); }
  bool FileSave() override {
    calls.push_back("FileSave");
    return true;
  }
  void FileSaveAs() override { calls.push_back("FileSaveAs"); }
  void FileImportHTMLFile() override { calls.push_back("FileImportHTMLFile"); }
  void FileVerifyApp() override { calls.push_back("FileVerifyApp"); }
  void FileProperties() override { calls.push_back("FileProperties"); }
  void RefreshRecentFilesMenu() override { calls.push_back("RefreshRecentFilesMenu"); }
  void SetEntryPage(const std::string& name, bool) override { calls.push_back("SetEntryPage(" + name + ")"); }
  void ToolsScriptManager() override { calls.push_back("ToolsScriptManager"); }
  void ToolsDynamoManager() override { calls.push_back("ToolsDynamoManager"); }
  void ToolsHtmlEditor(const std::string& file) override { calls.push_back("ToolsHtmlEditor(" + file + ")"); }
  void ToolsOptions(int32_t tab) override { calls.push_back("ToolsOptions(" + std::to_string(tab) + ")"); }
  void EditFind() override { calls.push_back("EditFind"); }
  void ViewRefresh() override { calls.push_back("ViewRefresh"); }
  void ShowHelpContents() override { calls.push_back("ShowHelpContents"); }
  void ShowAboutBox() override { calls.push_back("ShowAboutBox"); }
  void ShowToolbar(int32_t which, bool visible) override {
    calls.push_back("ShowToolbar(" + std::to_string(which) + "," + (visible ? "1" : "0") + ")");
  }
  void ShowStatusbar(bool visible) override { calls.push_back(std::string("ShowStatusbar(") + (visible ? "1" : "0") + ")"); }

  ComPtr<IFAPage> addPage(const std::string& name, const std::string& description, int32_t left, int32_t top,
                          bool select, int32_t image = 1) {
    // Adds the page to the model and a node with the same key and position to the graph. The
    // shared name is what ties the two together: selected keys are used as page names, and page
    // names as node keys. Nothing is logged, so tests can set up pages without touching calls.
    ComPtr<IFAPageCollection> pages;
    Check(model_->get_Pages(pages.put()));
    ComPtr<IFAPage> page;
    Check(pages->Add(Bstr(name), Bstr(description), left, top, page.put()));
    ComPtr<Nodes> nodes;
    Check(window->gvWorkspace()->get_Nodes(nodes.put()));
    ComPtr<GraphNode> node;
    // The image is a 1-based index into the window's page pictures, with 1 as the default; the
    // entry page's picture is 2 and the exit page's is 3. The two arguments given as missing() are
    // passed as omitted ones.
    Check(nodes->Add(Bstr(name), image, missing(), i4(left), i4(top), missing(), node.put()));
    if (select) Check(node->put_Selected(VARIANT_TRUE));
    return page;
  }
  ComPtr<IFALink> addLink(const std::string& from, const std::string& to) {
    // Keeps model and graph in step in the same way: the link goes into the model and an edge
    // between the same two keys into the graph. AddLink logs and then comes here, while tests that
    // only need a link to exist call this directly.
    ComPtr<IFALinkCollection> links;
    Check(model_->get_Links(links.put()));
    ComPtr<IFALink> link;
    Check(links->Add(Bstr(from), Bstr(to), link.put()));
    ComPtr<Edges> edges;
    Check(window->gvWorkspace()->get_Edges(edges.put()));
    ComPtr<GraphEdge> edge;
    Check(edges->Add(Bstr(from), Bstr(to), edge.put()));
    return link;
  }
  ComPtr<IFAPage> page(const std::string& name) {
    ComPtr<IFAPageCollection> pages;
    Check(model_->get_Pages(pages.put()));
    ComPtr<IFAPage> page;
    // Each failed lookup counts as "no such page" and gives a null pointer. uniqueName,
    // UniquePageName and ImportHtmlPage use that to find out whether a name is free.
    if (FAILED(pages->Item(Bstr(name), page.put()))) return {};
    return page;
  }
  bool hasLink(const std::string& from, const std::string& to) {
    ComPtr<IFALinkCollection> links;
    Check(model_->get_Links(links.put()));
    ComPtr<IFALink> link;
    // Needs both a success code and a non-null link. The ends are looked up in the given order, as
    // addLink passes them.
    return SUCCEEDED(links->Item(Bstr(from), Bstr(to), link.put())) && link;
  }

 private:
  std::string uniqueName() {
    // Takes the lowest free number: NewPage1 in a model without it, NewPage2 while NewPage1
    // exists. The loop has no upper bound and ends at the first name the model does not know.
    for (int n = 1;; ++n) {
      const std::string name = "NewPage" + std::to_string(n);
      if (!page(name)) return name;
    }
  }
  ComPtr<IFAModel> model_;
};

// What the clipboard routines ask of the application object, answered by the stand-in.
class TestClipboardApplication final : public ICFApplication {
 public:
  // Keeps a reference, so the TestApplication must outlive this object. The fixture ensures that
  // by declaring app_ before clipboardApp_.
  explicit TestClipboardApplication(TestApplication& app) : app_(app) {}
  // Passes the pointer on without giving away a reference; the ComPtr inside app_ keeps the model
  // alive.
  IFAModel* Model() override { return app_.Model().get(); }
  std::string ModelFolder() override { return app_.folder; }
  std::string UniqueDynamoName(const std::string& name) override { return name; }
  std::string UniquePageName(const std::string& name) override {
    // Tries the name itself first and then appends 1, 2 and so on. With Welcome and Welcome1 in
    // the model, pasting Welcome gives Welcome2. An empty name is never returned: its first
    // candidate is skipped and the next one is "1".
    for (int n = 0;; ++n) {
      const std::string candidate = n == 0 ? name : name + std::to_string(n);
      if (!candidate.empty() && !app_.page(candidate)) return candidate;
    }
  }
  ComPtr<IFAPage> AddPage(const std::string& name, const std::string& description, int32_t x, int32_t y,
                          bool repaint) override {
    return app_.AddPage(name, description, x, y, repaint);
  }

 private:
  TestApplication& app_;
};

// Opens a real main window over the scripted application and drives it with input events. SetUp
// prepares the servers, model, message boxes and clipboard routines but opens no window; each test
// calls open() itself, so that it can first write the settings the window reads at its start.
class MainWindowTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // A function-local static, so the servers are registered once per process for this fixture and
    // those derived from it. A failure is remembered too: each later test then stops at the
    // assertion instead of trying again.
    static const bool registered = [] {
      for (const char* server : {FG_SUBCLASSER_LIBRARY, FG_GRAPHVIEW_LIBRARY, FG_AUTOMODEL_SERVER}) {
        if (platform::comtest::regsvr(server, "") != 0) return false;
      }
      return true;
    }();
    ASSERT_TRUE(registered);
    // Needs the registration above, because the model is created by its class identifier.
    app_.start();
    platform::msgbox::setBackend(user_);
    modCF::SetApplication(&clipboardApp_);
  }
  void TearDown() override {
    // The order matters. The clipboard routines let go of the application first, then the window
    // is destroyed while the application object and the scripted message boxes it may still call
    // exist, and only then is the message box backend removed.
    modCF::SetApplication(nullptr);
    window_.reset();
    platform::msgbox::setBackend(nullptr);
    ShellTest::TearDown();
  }

  // Call it inside ASSERT_NO_FATAL_FAILURE: an ASSERT in here returns from this function only, and
  // the test would go on with a null workspace_.
  void open(int width = 640, int height = 440) {
    window_ = std::make_unique<frmMain>(app_);
    // Set before Load, since the application object reaches the graph through this pointer and
    // loading may already ask it something.
    app_.window = window_.get();
    window_->Load();
    window_->resize(width, height);
    ASSERT_TRUE(platform::test::waitUntil([&] { return window_->isVisible(); }));
    platform::test::processEvents();
    workspace_ = window_->findChild<QWidget*>(QStringLiteral("gvWorkspace"));
    ASSERT_NE(workspace_, nullptr);
  }
  GraphView* gv() const { return window_->gvWorkspace(); }

  void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    // Qt reports the buttons held after the event. A release therefore carries none, while a
    // press, a double click or a move carries the given button. Passing Qt::NoButton with a move
    // makes it a hover; leaving the default makes it a drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, workspace_->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    // Delivered straight to the workspace in its own coordinates and handled before this returns,
    // so a test can check the result on the next line. The window system and the real pointer take
    // no part.
    QApplication::sendEvent(workspace_, &event);
  }
  // The index is 1-based: 1 Select Page, 2 Pan, 3 Magnify, 4 Insert Page, 5 Create Link.
  void clickTool(int32_t index) { window_->tlbDrawing().Buttons()(index).action()->trigger(); }
  std::string status() const { return window_->staMain().Panels()(1).Text(); }
  ComPtr<GraphNode> node(const std::string& key) { return designertest::nodeByKey(gv(), key); }
  std::string label(const std::string& key) { return modAutomation::ReadText(node(key).get(), &GraphNode::get_Label); }
  QPointF centreOf(const std::string& key) { return designertest::centreOf(node(key).get()); }
  // Takes the getter as a member pointer, so that each boolean property of the graph view can be
  // read with one call, as in property(&GraphView::get_Enabled).
  bool property(HRESULT (GraphView::*getter)(VARIANT_BOOL*)) {
    VARIANT_BOOL value = VARIANT_FALSE;
    Check((gv()->*getter)(&value));
    return value != VARIANT_FALSE;
  }
  int32_t mousePointer() {
    // Starts at a value that is no pointer shape, so a getter that wrote nothing would not look
    // like the default shape.
    int32_t pointer = -1;
    Check(gv()->get_MousePointer(&pointer));
    return pointer;
  }
  // May be null as well as hidden, so a test that expects no editing has to accept both.
  QLineEdit* labelEditor() { return workspace_->findChild<QLineEdit*>(QStringLiteral("m_txtEditBox")); }
  void typeLabel(const QString& text) {
    QLineEdit* box = labelEditor();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand on
    // the next line. Return then ends the edit as a user would.
    box->setText(text);
    Q_EMIT box->textEdited(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
  }
  void screenshot(const std::string& name) {
    platform::test::processEvents();
    ASSERT_TRUE(window_->grab().toImage().save(QString::fromStdString(platform::test::artifactFolder() + "/" + name)));
  }

  // Stands in for the user. Message boxes shown by the window land in boxes, with text, caption
  // and style, and error dialogs are counted in forms; nothing waits for a real click.
  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user_ =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
  TestApplication app_;
  TestClipboardApplication clipboardApp_{app_};
  std::unique_ptr<frmMain> window_;
  QWidget* workspace_ = nullptr;
};

TEST_F(MainWindowTest, TheStartConfiguresBarsPicturesAndWorkspace) {
  designertest::TraceCapture trace;
  ASSERT_NO_FATAL_FAILURE(open());
  Toolbar& drawing = window_->tlbDrawing();
  ASSERT_EQ(drawing.Buttons().Count(), 5);
  const char* tips[] = {"Select Page", "Pan", "Magnify", "Insert Page", "Create Link"};
  for (int32_t i = 1; i <= 5; ++i) {
    // Buttons count from 1 and the array from 0, hence i - 1. Button 3, Magnify, exists like the
    // others but is hidden.
    EXPECT_EQ(drawing.Buttons()(i).ToolTipText(), tips[i - 1]);
    EXPECT_EQ(drawing.Buttons()(i).Image(), i);
    EXPECT_EQ(drawing.Buttons()(i).Value(), i == 1 ? tbrPressed : tbrUnpressed);
    EXPECT_EQ(drawing.Buttons()(i).Visible(), i != 3);
  }
  Toolbar& standard = window_->tlbMain();
  ASSERT_EQ(standard.Buttons().Count(), 17);
  // The positions of the buttons that carry pictures 1 to 13, in picture order: picture 4 sits on
  // button 5, picture 8 on button 10. Positions 4, 9, 11 and 15 are left out and so are not
  // checked for a picture.
  const int32_t pictured[] = {1, 2, 3, 5, 6, 7, 8, 10, 12, 13, 14, 16, 17};
  for (int32_t image = 1; image <= 13; ++image) EXPECT_EQ(standard.Buttons()(pictured[image - 1]).Image(), image);
  EXPECT_FALSE(standard.Buttons()(9).Visible());
  EXPECT_FALSE(standard.Buttons()(10).Visible());
  EXPECT_EQ(standard.Buttons()(12).ToolTipText(), "Dynamo Manager");
  EXPECT_EQ(standard.Buttons()(12).Style(), tbrCheck);
  ImageList& pictures = window_->imlMainToolbar();
  // Two more than the buttons use. The extra ones are fetched by key, and their indexes 14 and 15
  // show that they come after the thirteen button pictures.
  EXPECT_EQ(pictures.ListImages().Count(), 15);
  EXPECT_EQ(pictures.ListImages()("RecycleBin16x16").Index(), 14);
  EXPECT_EQ(pictures.ListImages()("HardDrive16x16").Index(), 15);
  EXPECT_EQ(window_->imlModel().ListImages().Count(), 4);
  EXPECT_EQ(window_->imlModel().ImageWidth(), 32);
  EXPECT_EQ(window_->staMain().Panels().Count(), 3);
  EXPECT_EQ(window_->staMain().Panels()(3).Style(), sbrTime);
  EXPECT_TRUE(property(&GraphView::get_AllowNodeDrag));
  EXPECT_TRUE(property(&GraphView::get_AllowNodeLabelEdit));
  EXPECT_TRUE(property(&GraphView::get_Enabled));
  EXPECT_FALSE(property(&GraphView::get_HideNodeSelection));
  // The workspace lies right of the drawing bar, under the standard bar, over the status bar.
  const QRect area = workspace_->geometry();
  // QRect's right() and bottom() name the last pixel inside the rectangle, so a workspace that
  // merely touches a bar passes.
  EXPECT_GE(area.left(), window_->CoolBar2().geometry().right());
  EXPECT_GE(area.top(), window_->CoolBar1().geometry().bottom());
  EXPECT_LE(area.bottom(), window_->staMain().geometry().top());
}

TEST_F(MainWindowTest, TheWindowKeepsItsMinimumSize) {
  ASSERT_NO_FATAL_FAILURE(open());
  const platform::Point least = frmMainState::MinimumTrackSize(platform::twipsPerPixelX(), platform::twipsPerPixelY());
  // The window layer asks for the record when the window is shown, and the answer holds.
  window_->hide();
  window_->show();
  ASSERT_TRUE(platform::test::waitUntil([&] { return window_->minimumWidth() == least.x; }));
  EXPECT_EQ(window_->minimumHeight(), least.y);
  // Far below the least size in both directions, so both the width and the height have to be held
  // back.
  window_->resize(40, 30);
  platform::test::processEvents();
  EXPECT_GE(window_->width(), least.x);
  EXPECT_GE(window_->height(), least.y);
}

TEST_F(MainWindowTest, TheTimerKeepsTheButtonsAndTheCaptionCurrent) {
  ASSERT_NO_FATAL_FAILURE(open());
  window_->activateWindow();
  ASSERT_TRUE(platform::test::waitUntil([&] { return window_->Active(); }));
  Toolbar& bar = window_->tlbMain();
  // Button 5 is Cut and button 3 is Save. Nothing is selected and the model is unchanged, so both
  // start disabled.
  EXPECT_FALSE(bar.Buttons()(5).Enabled());
  EXPECT_FALSE(bar.Buttons()(3).Enabled());
  // A change of the model: within the timer's period Save is on and the caption is asked for once.
  app_.addPage("Welcome", "", 40, 40, false);
  ASSERT_TRUE(platform::test::waitUntil([&] { return bar.Buttons()(3).Enabled(); }));
  EXPECT_EQ(app_.captionUpdates, 1);
  // Selecting a page turns on Cut, Copy and Delete at once; Paste waits for something to paste.
  mouse(QEvent::MouseButtonPress, centreOf("Welcome"));
  mouse(QEvent::MouseButtonRelease, centreOf("Welcome"));
  // Checked without waiting: the selection has to update Cut (5), Copy (6) and Delete (8) during
  // the click, not at the timer's next tick.
  for (int32_t index : {5, 6, 8}) EXPECT_TRUE(bar.Buttons()(index).Enabled()) << index;
  EXPECT_FALSE(bar.Buttons()(7).Enabled());
  // Still the one update from the model's change. Selecting a page does not count as a change that
  // the caption has to show.
  EXPECT_EQ(app_.captionUpdates, 1);
}

TEST_F(MainWindowTest, HidingTheBarsGivesTheWorkspaceTheirRoom) {
  ASSERT_NO_FATAL_FAILURE(open());
  // A copy on purpose: geometry() returns a reference to the widget's current rectangle, which
  // would show the new layout on both sides of the comparison.
  const QRect before = workspace_->geometry();
  window_->CoolBar1().hide();
  window_->CoolBar2().hide();
  window_->staMain().hide();
  window_->ResizeFormContents();
  const QRect after = workspace_->geometry();
  EXPECT_LT(after.top(), before.top());
  EXPECT_LT(after.left(), before.left());
  EXPECT_GT(after.height(), before.height());
  EXPECT_GT(after.width(), before.width());
}

TEST_F(MainWindowTest, ClickingWithInsertPageAddsAPageAndOpensItsNameForTyping) {
  ASSERT_NO_FATAL_FAILURE(open());
  clickTool(4);
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kInsertPage);
  EXPECT_EQ(status(), "Click in the workspace to insert a new page.");
  EXPECT_EQ(mousePointer(), platform::mousepointer::kCustom);
  // The page's place is its top left corner, so the click is shifted by half an icon each way: 150
  // - 16 = 134 and 120 - 16 = 104.
  mouse(QEvent::MouseButtonPress, QPointF(150, 120));
  mouse(QEvent::MouseButtonRelease, QPointF(150, 120));
  // Centred on the click: half the 32-pixel icon up and left.
  ASSERT_EQ(app_.calls, (std::vector<std::string>{"AddPage(,134,104)"}));
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kSelectPage);
  EXPECT_EQ(status(), "");
  // The editor is already open at this point, because the insert starts the label edit by itself.
  // Typing a name then takes the normal rename path through the application.
  ASSERT_NO_FATAL_FAILURE(typeLabel(QStringLiteral("Welcome")));
  EXPECT_EQ(app_.calls.back(), "RenamePage(NewPage1,Welcome)");
  // The node is still looked up as NewPage1: the scripted RenamePage accepts the name without
  // changing any key, and only the label shows the new text.
  EXPECT_EQ(label("NewPage1"), "Welcome");
}

TEST_F(MainWindowTest, ACancelledInsertOpensNoLabelForTyping) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Set up with addPage, which does not log, so the single entry counted below is the insert that
  // was asked for and cancelled.
  app_.addPage("Choose", "", 300, 200, false);
  app_.cancelAddPage = true;
  clickTool(4);
  // A click on a page selects it before the insert is asked for.
  mouse(QEvent::MouseButtonPress, centreOf("Choose"));
  mouse(QEvent::MouseButtonRelease, centreOf("Choose"));
  EXPECT_EQ(app_.calls.size(), 1u);
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kSelectPage);
  // The page under the click is not opened for renaming in the new page's place.
  QLineEdit* box = labelEditor();
  // With the insert cancelled, the page that the press selected is still the selected one.
  // Starting a label edit regardless would let the user rename Choose by mistake.
  EXPECT_TRUE(box == nullptr || !box->isVisible());
}

// The settings are written before open(), since the pictures are loaded at the window's start.
// Picture 2 is the entry page's and picture 3 the exit page's.
TEST_F(MainWindowTest, PageIconsComeFromTheSettingsFilesWhenTheyExist) {
  QPixmap red(32, 32);
  red.fill(Qt::red);
  const std::string file = (scratch_ / "entry.png").string();
  ASSERT_TRUE(red.save(QString::fromStdString(file)));
  const std::string key = shelltest::productKey();
  ASSERT_EQ(platform::Registry::setString(platform::Registry::Hive::CurrentUser, key, "IconEntryPage", file), 0);
  ASSERT_EQ(platform::Registry::setString(platform::Registry::Hive::CurrentUser, key, "IconExitPage",
                                          (scratch_ / "missing.png").string()),
            0);
  ASSERT_NO_FATAL_FAILURE(open());
  const QImage entry = window_->imlModel().ListImages()(2).Picture().toImage();
  EXPECT_EQ(entry.pixelColor(16, 16), QColor(Qt::red));
  // A file that is not there leaves the built-in picture, which is not plain.
  const QImage exit = window_->imlModel().ListImages()(3).Picture().toImage();
  EXPECT_NE(exit.pixelColor(16, 16), QColor(Qt::red));
  // The centre differs from the corner, so a real picture was kept and not a blank or
  // single-coloured one.
  EXPECT_NE(exit.pixelColor(16, 16), exit.pixelColor(0, 0));
}

TEST_F(MainWindowTest, RightClicksAskForTheMenuOfWhatIsUnderThePointer) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 40, 40, false);
  std::vector<frmMainState::PopUp> menus;
  // Replaces the hook that shows a menu by one that notes which menu was asked for. No menu
  // appears, so the two clicks can follow each other directly.
  window_->PopUpMenu = [&](frmMainState::PopUp menu, QPoint) { menus.push_back(menu); };
  for (QPointF at : {centreOf("Welcome"), QPointF(300, 300)}) {
    mouse(QEvent::MouseButtonPress, at, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::RightButton);
  }
  EXPECT_EQ(menus, (std::vector<frmMainState::PopUp>{frmMainState::PopUp::Page, frmMainState::PopUp::Workspace}));
  // Other tools show none.
  clickTool(2);
  mouse(QEvent::MouseButtonPress, centreOf("Welcome"), Qt::RightButton);
  mouse(QEvent::MouseButtonRelease, centreOf("Welcome"), Qt::RightButton);
  EXPECT_EQ(menus.size(), 2u);
}

// The editors' page properties dialog, recorded.
class PropertiesRecorder final : public MissingDesignerEditors {
 public:
  // Writes into the test's own vector, which must therefore exist for as long as this object is
  // installed as the editors.
  explicit PropertiesRecorder(std::vector<std::string>& shown) : shown_(shown) {}
  int16_t PagePropertiesDisplay(QWidget*, const std::string& pageName) override {
    shown_.push_back(pageName);
    return 0;
  }

 private:
  std::vector<std::string>& shown_;
};

TEST_F(MainWindowTest, ADoubleClickOnASelectedPageOpensItsProperties) {
  ASSERT_NO_FATAL_FAILURE(open());
  std::vector<std::string> shown;
  SetDesignerEditors(std::make_unique<PropertiesRecorder>(shown));
  app_.addPage("Welcome", "", 40, 40, false);
  app_.addPage("Choose", "", 240, 40, false);
  // Sends the sequence Qt gives for a real double click: press, release, double click, release.
  // The first press selects the page. The real pointer is moved along as well, so code that asks
  // QCursor instead of the event sees the same place.
  auto doubleClick = [&](const std::string& page) {
    const QPointF at = centreOf(page);
    QCursor::setPos(workspace_->mapToGlobal(at.toPoint()));
    mouse(QEvent::MouseButtonPress, at);
    mouse(QEvent::MouseButtonRelease, at);
    mouse(QEvent::MouseButtonDblClick, at);
    mouse(QEvent::MouseButtonRelease, at);
  };
  doubleClick("Choose");
  EXPECT_EQ(shown, std::vector<std::string>{"Choose"});
  // With Pan a double click goes on grabbing instead.
  clickTool(2);
  doubleClick("Welcome");
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kPan);
  // Takes the recorder out before the vector it writes to goes out of scope.
  SetDesignerEditors(nullptr);
}

TEST_F(MainWindowTest, RefusedNamesAreReportedAndTheLabelKeepsItsName) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Added selected, because StartNodeLabelEdit takes no key and the edit has to apply to this
  // page.
  app_.addPage("Choose", "", 60, 60, true);
  const char* refused[] = {"Two words", "", "bad/name"};
  for (const char* name : refused) {
    // Both logs are emptied for each name, so the counts below belong to this name alone. The
    // empty name is reported as "[] is not a valid page name."
    user_->boxes.clear();
    app_.calls.clear();
    Check(gv()->StartNodeLabelEdit());
    ASSERT_NO_FATAL_FAILURE(typeLabel(QString::fromUtf8(name)));
    EXPECT_TRUE(app_.calls.empty()) << name;
    ASSERT_EQ(user_->boxes.size(), 1u) << name;
    EXPECT_EQ(user_->boxes[0].text, std::string("[") + name + "] is not a valid page name.");
    EXPECT_EQ(user_->boxes[0].caption, "Rename failed.");
    EXPECT_EQ(platform::msgbox::iconOf(user_->boxes[0].style), platform::msgbox::Icon::error);
    EXPECT_EQ(label("Choose"), "Choose") << name;
  }
  // A rename the application refuses puts the old label back too.
  app_.renameResult = false;
  Check(gv()->StartNodeLabelEdit());
  ASSERT_NO_FATAL_FAILURE(typeLabel(QStringLiteral("Picked")));
  EXPECT_EQ(app_.calls.back(), "RenamePage(Choose,Picked)");
  EXPECT_EQ(label("Choose"), "Choose");
}

// Walks through one complete drag, checking status text, pointer shape and rubber band at each
// stage, and then runs the remaining targets from a table. Oops is the error page and Report the
// exit page, the two that take part in links only with restrictions.
TEST_F(MainWindowTest, DraggingWithCreateLinkLinksOnePageToAnother) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 40, 40, false);
  app_.addPage("Choose", "", 240, 40, false);
  app_.addPage("Report", "", 240, 200, false);
  app_.addPage("Oops", "", 40, 200, false);
  Check(app_.Model()->put_ErrorPage(Bstr("Oops")));
  Check(app_.Model()->put_ExitPage(Bstr("Report")));
  clickTool(5);
  EXPECT_EQ(status(), "Drag pointer from one page to another page to create a link.");
  // Selection is off with this tool, so a press starts a link instead of selecting or moving the
  // page.
  EXPECT_FALSE(property(&GraphView::get_AllowSelection));
  // Hovering without a drag tells what a drag from there would do.
  mouse(QEvent::MouseMove, centreOf("Welcome"), Qt::NoButton);
  EXPECT_EQ(status(), "Drag to create link from the page: Welcome");
  mouse(QEvent::MouseMove, centreOf("Report"), Qt::NoButton);
  EXPECT_EQ(status(), "Cannot create a link from the Exit Page");

  mouse(QEvent::MouseButtonPress, centreOf("Welcome"));
  ASSERT_TRUE(window_->LinkDragging());
  EXPECT_EQ(window_->SourcePageName(), "Welcome");
  ASSERT_NE(window_->RubberBand(), nullptr);
  EXPECT_TRUE(window_->RubberBand()->Visible());
  const QPoint centre = centreOf("Welcome").toPoint();
  // The band starts at the middle of the page's node and not at the pressed point, while its other
  // end, pt2, follows the pointer exactly.
  EXPECT_EQ(window_->RubberBand()->pt1(), (platform::Point{centre.x(), centre.y()}));
  const platform::Rect clip = platform::cursorClip();
  // The clip is checked only when there is one, since confining the pointer may not take effect in
  // each environment. After the drop it must be empty in either case.
  if (!clip.empty()) {
    // The workspace's client area (without its scroll bars) on the screen.
    const platform::Rect client = platform::clientRect(platform::windowHandle(workspace_));
    const QPoint origin = workspace_->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(clip.left, origin.x());
    EXPECT_EQ(clip.top, origin.y());
    EXPECT_EQ(clip.right - clip.left, client.right - client.left);
  }
  // A place without a page: the drag goes on, and the no-drop pointer shows that releasing here
  // would make no link.
  mouse(QEvent::MouseMove, QPointF(150, 300));
  EXPECT_EQ(status(), "Drop on a page to create a link.");
  EXPECT_EQ(mousePointer(), platform::mousepointer::kNoDrop);
  EXPECT_EQ(window_->RubberBand()->pt2(), (platform::Point{150, 300}));
  mouse(QEvent::MouseMove, centreOf("Choose"));
  EXPECT_EQ(status(), "Drop here to create a link to Choose");
  EXPECT_EQ(mousePointer(), platform::mousepointer::kCustom);
  // What the screen shows: the rubber band from the page to the pointer.
  platform::test::processEvents();
  ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(window_->winId()).save(
      QString::fromStdString(platform::test::artifactFolder() + "/frmMain_linkdrag.png")));
  ASSERT_TRUE(window_->LinkDragging());
  // The event loop may have brought a move from where the real cursor is.
  mouse(QEvent::MouseMove, centreOf("Choose"));
  mouse(QEvent::MouseButtonRelease, centreOf("Choose"));
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"AddLink(Welcome,Choose)"}));
  EXPECT_TRUE(app_.hasLink("Welcome", "Choose"));
  EXPECT_FALSE(window_->LinkDragging());
  EXPECT_EQ(window_->RubberBand(), nullptr);
  EXPECT_TRUE(platform::cursorClip().empty());
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kSelectPage);
  EXPECT_EQ(mousePointer(), platform::mousepointer::kDefault);
  EXPECT_EQ(status(), "");

  // Every other drop: a link only onto the page itself; the tool is Select Page after each.
  struct Drop {
    std::string target;  // empty: the empty workspace
    std::string hover;
    bool links;
  };
  // The rows depend on what came before: Choose is refused because the drag above has already
  // linked Welcome to it. An empty target means the free spot at (150, 320), below all four pages.
  const Drop drops[] = {
      {"Choose", "Cannot drop here because a link to Choose exists.", false},
      {"Oops", "Cannot link to Error Page.", false},
      {"", "Drop on a page to create a link.", false},
      {"Welcome", "Drop here to create a self-referencing link to Welcome", true},
  };
  for (const Drop& drop : drops) {
    app_.calls.clear();
    // The tool has to be picked again for each row, because the drop before it went back to Select
    // Page.
    clickTool(5);
    mouse(QEvent::MouseButtonPress, centreOf("Welcome"));
    const QPointF at = drop.target.empty() ? QPointF(150, 320) : centreOf(drop.target);
    mouse(QEvent::MouseMove, at);
    EXPECT_EQ(status(), drop.hover);
    mouse(QEvent::MouseButtonRelease, at);
    // Only the number of calls is compared; the page links themselves are checked after the loop.
    EXPECT_EQ(app_.calls.size(), drop.links ? 1u : 0u) << drop.target;
    EXPECT_EQ(window_->CurrentTool(), frmMainState::kSelectPage) << drop.target;
  }
  EXPECT_TRUE(app_.hasLink("Welcome", "Welcome"));
  EXPECT_FALSE(app_.hasLink("Welcome", "Oops"));

  // No drag starts from the exit page or the error page.
  for (const char* page : {"Report", "Oops"}) {
    clickTool(5);
    mouse(QEvent::MouseButtonPress, centreOf(page));
    EXPECT_FALSE(window_->LinkDragging()) << page;
    mouse(QEvent::MouseButtonRelease, centreOf(page));
  }
}

TEST_F(MainWindowTest, EscapeEndsALinkDragAndReturnsToSelectPage) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 40, 40, false);
  clickTool(5);
  mouse(QEvent::MouseButtonPress, centreOf("Welcome"));
  ASSERT_TRUE(window_->LinkDragging());
  // Sent while the button is still down, so Escape has to undo everything the press set up: the
  // drag, the band and the pointer's confinement.
  QTest::keyClick(workspace_, Qt::Key_Escape);
  EXPECT_FALSE(window_->LinkDragging());
  EXPECT_EQ(window_->RubberBand(), nullptr);
  EXPECT_TRUE(platform::cursorClip().empty());
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kSelectPage);
  // The button comes up after the drag has been given up. This late release must not be taken for
  // a drop.
  mouse(QEvent::MouseButtonRelease, QPointF(200, 200));
  EXPECT_TRUE(app_.calls.empty());
  // With the Pan tool too.
  clickTool(2);
  QTest::keyClick(workspace_, Qt::Key_Escape);
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kSelectPage);
  // Pan hides the selection while it is active. Leaving it by Escape has to show it again.
  EXPECT_FALSE(property(&GraphView::get_HideNodeSelection));
}

TEST_F(MainWindowTest, PanningScrollsByThePointersMovement) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 100, 100, false);
  // Placed far beyond the 640 by 440 window so that there is room to scroll. Without it the grid
  // could have nowhere to go, and the expected movement would not appear.
  app_.addPage("FarAway", "", 1500, 1200, false);
  clickTool(2);
  EXPECT_EQ(status(), "Drag the workspace to scroll");
  EXPECT_TRUE(property(&GraphView::get_HideNodeSelection));
  EXPECT_FALSE(property(&GraphView::get_AllowNodeDrag));
  float left = 0, top = 0;
  // get_Left and get_Top follow the scrolling, so they tell how far the view moved. The node's
  // place on the grid, get_x and get_y, is another matter and is what a moved page is compared
  // with elsewhere.
  node("Welcome")->get_Left(&left);
  node("Welcome")->get_Top(&top);
  mouse(QEvent::MouseButtonPress, QPointF(300, 250));
  EXPECT_EQ(window_->LastMouseDownPoint(), (platform::Point{300, 250}));
  // Two moves instead of one, so that each step must count from the previous point. From 300 to
  // 280 to 250 is 50 in all, and from 250 to 240 to 210 is 40; measuring the second move from the
  // press would add up to 70 and 50.
  mouse(QEvent::MouseMove, QPointF(280, 240));
  mouse(QEvent::MouseMove, QPointF(250, 210));
  float movedLeft = 0, movedTop = 0;
  node("Welcome")->get_Left(&movedLeft);
  node("Welcome")->get_Top(&movedTop);
  // Dragging the grid left and up scrolls right and down by the same 50 and 40 pixels.
  EXPECT_EQ(left - movedLeft, 50.0f);
  EXPECT_EQ(top - movedTop, 40.0f);
  mouse(QEvent::MouseButtonRelease, QPointF(250, 210));
  EXPECT_EQ(mousePointer(), platform::mousepointer::kCustom);
  // Unlike Insert Page and Create Link, Pan stays chosen after it has been used.
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kPan);
}

using designertest::DropDeliverer;

// Performs a real node drag through the window and then compares three things: the model's page,
// the node's place on the grid, and the multiple of the grid size. The settings are written before
// open() so that the window starts with a grid of 20.
TEST_F(MainWindowTest, MovedPagesAreWrittenBackSnappedToTheGrid) {
  clsSettings settings;
  settings.SnapToGrid(true);
  settings.GridSize(20);
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 40, 40, true);
  app_.addPage("Choose", "", 200, 40, false);
  const QPointF from = centreOf("Welcome");
  const QPoint to = (from + QPointF(67, 53)).toPoint();
  // Watches the workspace's events and supplies the drop at the target point, as no real pointer
  // ends the drag here. Its delivered flag tells whether that took place; without it the position
  // checks would be about a page that never moved.
  DropDeliverer deliverer(workspace_, to);
  workspace_->installEventFilter(&deliverer);
  QWindow* top = window_->windowHandle();
  const QPoint inWindow = workspace_->mapTo(window_.get(), from.toPoint());
  // The move that makes the press a drag arrives while the control waits for it.
  QTimer::singleShot(0, [&] { QTest::mouseMove(top, workspace_->mapTo(window_.get(), to)); });
  QTest::mousePress(top, Qt::LeftButton, Qt::NoModifier, inWindow);
  QTest::mouseRelease(top, Qt::LeftButton, Qt::NoModifier, workspace_->mapTo(window_.get(), to));
  workspace_->removeEventFilter(&deliverer);
  ASSERT_TRUE(deliverer.delivered);
  ComPtr<IFAPage> page = app_.page("Welcome");
  int32_t left = 0, topValue = 0, x = 0, y = 0;
  Check(page->get_Left(&left));
  Check(page->get_Top(&topValue));
  Check(node("Welcome")->get_x(&x));
  Check(node("Welcome")->get_y(&y));
  EXPECT_EQ(left, x);
  EXPECT_EQ(topValue, y);
  // Needed to give the next check its meaning: the starting place, 40, is itself a multiple of 20
  // and would pass it unmoved.
  EXPECT_NE(left, 40);
  EXPECT_EQ(left % 20, 0);
  EXPECT_EQ(topValue % 20, 0);
  // The page not moved keeps its place.
  ComPtr<IFAPage> other = app_.page("Choose");
  Check(other->get_Left(&left));
  EXPECT_EQ(left, 200);
}

TEST_F(MainWindowTest, CancellingTheCloseKeepsTheWindowAsItWas) {
  // Held in an optional so that this first capture can be ended before the second one starts. The
  // first only serves to wait for the start's resizing; the second must contain nothing but the
  // close.
  std::optional<designertest::TraceCapture> sizing(std::in_place);
  ASSERT_NO_FATAL_FAILURE(open());
  app_.closeResult = false;
  // The placement is stored when the start's resizing ends; then nothing may write any more.
  auto ended = [&] {
    const auto& texts = sizing->texts;
    return std::find(texts.begin(), texts.end(), "WM_EXITSIZEMOVE") != texts.end();
  };
  ASSERT_TRUE(platform::test::waitUntil(ended));
  sizing.reset();
  const std::string hiveBefore = userHiveText();
  designertest::TraceCapture trace;
  // False because the close event was refused. The application was asked once and Form_QueryUnload
  // ran, but Form_Unload did not.
  EXPECT_FALSE(window_->close());
  // Nothing written: not the recent files, not the window's placement.
  EXPECT_EQ(userHiveText(), hiveBefore);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"FileClose(1)"}));
  EXPECT_EQ(trace.texts, (std::vector<std::string>{"<Form_QueryUnload>"}));
  // Still subclassed: the minimum size is still answered.
  window_->hide();
  // Clears the minimum by hand, so that finding it set again proves a fresh answer and not the
  // value left from the start.
  window_->setMinimumSize(0, 0);
  window_->show();
  const platform::Point least = frmMainState::MinimumTrackSize(platform::twipsPerPixelX(), platform::twipsPerPixelY());
  EXPECT_TRUE(platform::test::waitUntil([&] { return window_->minimumWidth() == least.x; }));
}

// Follows the other outcome of the close: the query comes first in the trace and the unload last,
// and the recent files and the window's placement are found in the user's settings afterwards.
TEST_F(MainWindowTest, ClosingSavesTheStateAndHidesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.recent.MaxFileCount(5);
  app_.recent.AddFile("/apps/one.fgm");
  designertest::TraceCapture trace;
  EXPECT_TRUE(window_->close());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"FileClose(1)"}));
  ASSERT_FALSE(trace.texts.empty());
  EXPECT_EQ(trace.texts.front(), "<Form_QueryUnload>");
  EXPECT_EQ(trace.texts.back(), "<Form_Unload>");
  const std::string hive = userHiveText();
  EXPECT_NE(hive.find("one.fgm"), std::string::npos);
  EXPECT_NE(hive.find("frmMain"), std::string::npos);
  trace.texts.clear();
  // Closing only hid the window; the object lives until here. The shutdown lines belong to its
  // destruction, so the trace is emptied just before.
  window_.reset();
  const std::string rule(42, '-');
  EXPECT_EQ(trace.texts, (std::vector<std::string>{rule, " Fieldgate Developer Studio ShutDown", rule}));
}

// Copying in another program marks the clipboard changed for the next button refresh; after the
// close the window is out of the viewer chain and the help engine was told to quit for it.
TEST_F(MainWindowTest, TheWindowWatchesTheClipboardUntilItCloses) {
  ASSERT_NO_FATAL_FAILURE(open());
  const platform::WindowHandle handle = window_->hWnd();
  EXPECT_EQ(platform::clipboardViewer(), handle);
  // Waits until the flag raised during the start has been read and cleared. Otherwise the flag
  // could be true below without the new text having caused it.
  ASSERT_TRUE(platform::test::waitUntil([&] { return !window_->ClipboardChanged(); })) << "the timer reads the flag";
  designertest::TraceCapture trace;
  QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
  EXPECT_TRUE(window_->ClipboardChanged());
  // Exactly one notice for one copy, which a second registration in the chain would double.
  EXPECT_EQ(std::count(trace.texts.begin(), trace.texts.end(), "WM_DRAWCLIPBOARD"), 1);

  ASSERT_TRUE(window_->close());
  EXPECT_NE(platform::clipboardViewer(), handle);
  int32_t helpOwner = 0;
  Check(modGlobal::gComDlg().get_hWnd(&helpOwner));
  EXPECT_EQ(static_cast<platform::WindowHandle>(helpOwner), handle);
  trace.texts.clear();
  QGuiApplication::clipboard()->setText(QStringLiteral("copied again"));
  // Gives a notice the chance to arrive before its absence is checked.
  platform::test::processEvents();
  EXPECT_EQ(std::count(trace.texts.begin(), trace.texts.end(), "WM_DRAWCLIPBOARD"), 0);
}

TEST_F(MainWindowTest, AFailingCloseIsReportedAndStillCloses) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.failClose = true;
  // The application's exception is shown in one error dialog and does not count as the user
  // cancelling, so the close still reports success.
  EXPECT_TRUE(window_->close());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(user_->forms.size(), 1u);
}

TEST_F(MainWindowTest, ScreenshotOfAnApplication) {
  ASSERT_NO_FATAL_FAILURE(open(720, 480));
  // The last argument picks the picture: 2 for the entry page, 3 for the exit page, 4 for Oops,
  // and 1 by default. The links include one from a page to itself, so that its loop is in the
  // picture too.
  app_.addPage("Welcome", "", 60, 60, false, 2);
  app_.addPage("Choose", "", 260, 60, false);
  app_.addPage("Report", "", 260, 220, false, 3);
  app_.addPage("Oops", "", 60, 220, true, 4);
  app_.addLink("Welcome", "Choose");
  app_.addLink("Choose", "Report");
  app_.addLink("Choose", "Choose");
  app_.addLink("Welcome", "Oops");
  Check(gv()->Refresh(VARIANT_TRUE));
  screenshot("frmMain_application.png");
}

// ---- the Edit commands and drag and drop

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
  // Creates the folders first, so tests can name files in folders that do not exist yet. Binary
  // mode keeps line ends as given, which matters where a copied file is compared byte by byte. The
  // temporary stream is closed at the end of its statement, so the file is complete on return.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
std::string readFile(const fs::path& path) {
  // A file that cannot be opened reads as an empty string, so a comparison with some expected text
  // also proves that the file exists.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Calls back when the workspace's node drag completes (OLECompleteDrag), while its drag object
// still lives.
class CompletedDragSink final : public platform::SinkObject<IDispatch, DIID_GraphViewEvents> {
 public:
  std::function<void()> completed;
  // Lets through only the event numbered 10 and only if a callback is set. Every other event is
  // acknowledged and dropped.
  HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
    if (id == 10 && completed) completed();
    return S_OK;
  }
};

// Adds a model folder, on disk and in the application object, and an empty clipboard to the window
// fixture. The folder's name contains a space, so each page file path in these tests has one too.
class EditAndDropTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    folder_ = scratch_ / "Sales App";
    fs::create_directories(folder_);
    app_.folder = folder_.string();
    // What an earlier test left on the clipboard would otherwise be pasted here.
    QGuiApplication::clipboard()->clear();
  }
  std::string pageFile(const std::string& page) const { return (folder_ / (page + ".htm")).string(); }
  // Drags the data over a widget at a point and drops it there: whether the drag-over was taken
  // and the drop's action.
  struct Dropped {
    bool taken;
    Qt::DropAction action;
  };
  Dropped dropOn(QWidget* target, const QMimeData& data, QPoint at) {
    // Offers both copy and move, as a file manager does, so that the action read back at the end
    // is the window's choice and not the only one possible.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    // Both the enter and the move must be accepted. Qt creates these events as not accepted, so
    // silence counts as refusal.
    const bool taken = enter.isAccepted() && move.isAccepted();
    // The drop is sent even after a refusal, which lets tests prove that nothing happens then. Its
    // action starts out as Qt's default for the offer, so it means something only if taken is
    // true.
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return {taken, drop.dropAction()};
  }
  std::unique_ptr<QMimeData> files(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    // An empty list is allowed and stands for a drag that carries a document but no files.
    platform::clipboard::putFileList(*data, paths);
    return data;
  }
  void putDocument(QMimeData& data, const std::u16string& document) {
    // Stores the text under the designer's own clipboard format, encoded by the document class, as
    // a drag or copy from another designer would carry it.
    ASSERT_TRUE(platform::clipboard::putData(data, static_cast<uint16_t>(modGlobal::gCF_FGW()),
                                             clsCFDocument::BytesOfText(document)));
  }
  std::string documentObject() {
    // Gives the kind of what is on the clipboard, such as PAGE or PAGES, or an empty string if
    // there is no document of the designer's own format.
    std::unique_ptr<clsCFDocument> document = modCF::GetClipboardCFDocument();
    return document ? document->ObjectName() : std::string();
  }

  fs::path folder_;
};

TEST_F(EditAndDropTest, CopyThenPastePlacesTheCopiesAtTheFixedPointOrWhereTheWorkspaceWasPressed) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Only Welcome gets a file. Choose has none, and yet its path appears both in the text and in
  // the file list.
  writeFile(pageFile("Welcome"), "<html>welcome</html>\r\n");
  app_.addPage("Welcome", "The start", 40, 40, true);
  app_.addPage("Choose", "", 240, 40, true);
  window_->EditCopy();
  EXPECT_EQ(documentObject(), "PAGES");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), pageFile("Welcome") + "\r\n" + pageFile("Choose"));
  EXPECT_EQ(platform::clipboard::takeFileList(*QGuiApplication::clipboard()->mimeData()),
            (std::vector<std::string>{pageFile("Welcome"), pageFile("Choose")}));

  app_.calls.clear();
  // True asks for the fixed point (20, 20). Each further page is set 40 to the right and 10 down
  // from the one before, so the second comes to (60, 30). Both names are taken, hence the appended
  // 1.
  window_->EditPaste(true);
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"DeselectAllPages", "AddPage(Welcome1,20,20)", "AddPage(Choose1,60,30)"}));
  EXPECT_EQ(readFile(pageFile("Welcome1")), "<html>welcome</html>\r\n");
  EXPECT_EQ(modAutomation::ReadText(app_.page("Welcome1").get(), &IFAPage::get_Description), "The start");

  // The toolbar's and the pop-up's paste: where the workspace was last pressed.
  mouse(QEvent::MouseButtonPress, QPointF(300, 200));
  mouse(QEvent::MouseButtonRelease, QPointF(300, 200));
  app_.calls.clear();
  window_->EditPaste(false);
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"DeselectAllPages", "AddPage(Welcome2,300,200)", "AddPage(Choose2,340,210)"}));
  Check(gv()->Refresh(VARIANT_TRUE));
  screenshot("frmMain_pasted.png");

  // One page alone goes as a PAGE document.
  Check(node("Welcome")->put_Selected(VARIANT_TRUE));
  for (const char* other : {"Choose", "Welcome1", "Choose1", "Welcome2", "Choose2"})
    Check(node(other)->put_Selected(VARIANT_FALSE));
  window_->EditCopy();
  EXPECT_EQ(documentObject(), "PAGE");
  app_.calls.clear();
  window_->EditPaste(true);
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"DeselectAllPages", "AddPage(Welcome3,20,20)"}));
}

// Cut deletes what is safely on the clipboard and nothing when the clipboard could not take it.
TEST_F(EditAndDropTest, CutDeletesThePagesOnlyOnceTheyAreOnTheClipboard) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 40, 40, true);
  app_.addPage("Choose", "", 240, 40, false);
  QGuiApplication::clipboard()->setText("the user's own");
  {
    // Holds the clipboard open the way another program would. The braces matter: leaving them
    // releases it, and the same command succeeds below.
    clsCustomClipboard otherProgram;
    ASSERT_TRUE(otherProgram.ClipboardOpen(0));
    window_->EditCut();
  }
  EXPECT_TRUE(app_.calls.empty()) << app_.calls.front();
  EXPECT_EQ(user_->forms.size(), 1u) << "the error dialog";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own");

  window_->EditCut();
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"DeletePages(Welcome)"}));
  std::unique_ptr<clsCFDocument> document = modCF::GetClipboardCFDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->ObjectName(), "PAGE");
  EXPECT_NE(document->XML().find(u"<NAME>Welcome</NAME>"), std::u16string::npos);
  // The files of a cut page are copied by a file manager, not moved.
  clsCustomClipboard clipboard;
  ASSERT_TRUE(clipboard.ClipboardOpen(0));
  // Starts at a value no real effect has, so an unset result would be noticed.
  int32_t effect = -1;
  ASSERT_TRUE(clipboard.GetPreferredDropEffect(effect));
  clipboard.ClipboardClose();
  // In the drop effect 1 is copy and 2 is move, and the mask looks at these two only. A value of
  // 5, copy and link, would pass, while 2 or 3 would not.
  EXPECT_EQ(effect & 3, 1);
  // Nothing selected: nothing copied, nothing deleted.
  Check(node("Welcome")->put_Selected(VARIANT_FALSE));
  app_.calls.clear();
  window_->EditCut();
  window_->EditDelete();
  EXPECT_TRUE(app_.calls.empty());
}

TEST_F(EditAndDropTest, DeleteAndShiftDeleteHandTheSelectedPagesOverInNodeOrder) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 40, 40, false);
  app_.addPage("Choose", "", 240, 40, false);
  app_.addPage("Report", "", 240, 200, false);
  // Selected in the order Report, Welcome, while the list handed over reads Welcome, Report: the
  // nodes' order decides, not the order of selection.
  Check(node("Report")->put_Selected(VARIANT_TRUE));
  Check(node("Welcome")->put_Selected(VARIANT_TRUE));
  window_->EditDelete();
  QTest::keyClick(workspace_, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"DeletePages(Welcome,Report)", "DeletePages(Welcome,Report)"}));
}

// Files cut in a file manager are imported; only those whose text became a page's go from where
// they were; a missing one is reported and skipped, a model file is no page.
TEST_F(EditAndDropTest, PastedFilesBecomePagesAndACutOneGoesOnlyOnceItIsAPage) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Start", "", 40, 40, false);
  writeFile(pageFile("Start"), "start");
  const fs::path cut = scratch_ / "cut";
  const std::string a = (cut / "a.htm").string(), b = (cut / "b.htm").string(), gone = (cut / "gone.htm").string(),
                    model = (cut / "Other.fgm").string(), kept = (cut / "kept.htm").string();
  // "gone" is left out, so it is on the clipboard list without a file behind it.
  for (const std::string& file : {a, b, model, kept}) writeFile(file, "text of " + file);
  app_.notCopied = {kept};
  // Puts the same six files on the clipboard with the given effect, 1 for copy or 2 for move. The
  // clipboard is closed again at the end, because the paste has to open it itself. An ASSERT in a
  // lambda leaves only the lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  auto place = [&](int32_t effect) {
    clsCustomClipboard clipboard;
    ASSERT_TRUE(clipboard.ClipboardOpen(0));
    clipboard.ClearClipboard();
    ASSERT_TRUE(clipboard.SetFileList({a, gone, b, model, pageFile("Start"), kept}));
    ASSERT_TRUE(clipboard.SetPreferredDropEffect(effect));
    clipboard.ClipboardClose();
  };
  // Copied: every file stays.
  ASSERT_NO_FATAL_FAILURE(place(1));
  window_->EditPaste(true);
  // A skipped file uses up no place. The missing file stood between a and b and the model file
  // after b, but the four imports still step evenly through (20,20), (60,30), (100,40) and
  // (140,50).
  const std::vector<std::string> imports = {"DeselectAllPages", "ImportHtmlPage(" + a + ",20,20)",
                                            "ImportHtmlPage(" + b + ",60,30)",
                                            "ImportHtmlPage(" + pageFile("Start") + ",100,40)",
                                            "ImportHtmlPage(" + kept + ",140,50)"};
  EXPECT_EQ(app_.calls, imports);
  ASSERT_EQ(user_->boxes.size(), 1u);
  EXPECT_EQ(user_->boxes[0].text, "File does not exist [" + gone + "].");
  EXPECT_EQ(user_->boxes[0].caption, "Warning");
  EXPECT_EQ(platform::msgbox::iconOf(user_->boxes[0].style), platform::msgbox::Icon::warning);
  for (const std::string& file : {a, b, model, kept}) EXPECT_TRUE(fs::exists(file)) << file;

  // Moved: what became a page goes, the rest stays.
  ASSERT_NO_FATAL_FAILURE(place(2));
  app_.calls.clear();
  window_->EditPaste(true);
  // The imports are the same as for a copy; the effect only decides what happens to the files
  // afterwards.
  EXPECT_EQ(app_.calls, imports);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(fs::exists(model)) << "a model file is never a page";
  EXPECT_TRUE(fs::exists(kept)) << "its text did not become the page's";
  EXPECT_EQ(readFile(pageFile("Start")), "start") << "the application's own page file";
  // The paste must give the clipboard back, or other programs and the next paste would find it
  // locked.
  EXPECT_FALSE(modGlobal::gClipboard().IsClipboardOpen());
}

TEST_F(EditAndDropTest, APasteTheClipboardRefusesIsReportedAndAddsNothing) {
  ASSERT_NO_FATAL_FAILURE(open());
  const std::string a = (scratch_ / "a.htm").string();
  writeFile(a, "a");
  {
    // Fills the clipboard and closes it, so that there is something to paste; the paste then fails
    // because of the lock below and not because the clipboard is empty.
    clsCustomClipboard clipboard;
    ASSERT_TRUE(clipboard.ClipboardOpen(0));
    clipboard.ClearClipboard();
    ASSERT_TRUE(clipboard.SetFileList({a}));
    clipboard.ClipboardClose();
  }
  clsCustomClipboard otherProgram;
  ASSERT_TRUE(otherProgram.ClipboardOpen(0));
  window_->EditPaste(true);
  // The selection is cleared before the clipboard is opened, so that call is still seen when the
  // opening fails.
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"DeselectAllPages"}));
  EXPECT_EQ(user_->forms.size(), 1u) << "the error dialog";
  // A dynamo on the clipboard is no page to paste.
  otherProgram.ClipboardClose();
  QMimeData* dynamo = new QMimeData;
  ASSERT_NO_FATAL_FAILURE(putDocument(*dynamo, u"<CF_FGW><VERSION>1.0</VERSION><DYNAMO><NAME>D</NAME></DYNAMO></CF_FGW>"));
  // The clipboard takes ownership of the data, which is why it was created with new and is not
  // deleted here.
  QGuiApplication::clipboard()->setMimeData(dynamo);
  app_.calls.clear();
  window_->EditPaste(true);
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"DeselectAllPages"}));
}

TEST_F(EditAndDropTest, FilesDroppedOnTheWorkspaceOpenAModelOrBecomePagesFromTheDropPoint) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Selected to begin with, so that the first case can show the old selection giving way to the
  // dropped pages.
  app_.addPage("Welcome", "", 300, 40, true);
  const std::string a = "/drop/Order Form.htm", b = "/drop/b.htm", c = "/drop/c.htm", model = "/drop/Sales.FGM";
  // One drop: the files and the document it carries, whether the workspace should take it, and
  // then the resulting action and calls. An empty document means that only files are dropped.
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::u16string document;
    bool taken;
    Qt::DropAction action;
    std::vector<std::string> calls;
  };
  const std::u16string pages = u"<CF_FGW><VERSION>1.0</VERSION><PAGES><PAGE><NAME>X</NAME></PAGE></PAGES></CF_FGW>";
  const std::u16string dynamo = u"<CF_FGW><VERSION>1.0</VERSION><DYNAMO><NAME>D</NAME></DYNAMO></CF_FGW>";
  // The first file decides. A model in first place is opened and the rest ignored; one further
  // back is passed over without using up a place, so b still lands at (140, 110). The extension is
  // matched in either case, as Sales.FGM shows. A pages document without files is taken but leads
  // to nothing.
  const Case cases[] = {
      {"three pages", {a, b, c}, u"", true, Qt::CopyAction,
       {"DeselectAllPages", "ImportHtmlPage(" + a + ",100,100)", "ImportHtmlPage(" + b + ",140,110)",
        "ImportHtmlPage(" + c + ",180,120)"}},
      {"a model first", {model, a}, u"", true, Qt::IgnoreAction, {"FileOpen(" + model + ")"}},
      {"a model later", {a, model}, u"", true, Qt::CopyAction, {"DeselectAllPages", "ImportHtmlPage(" + a + ",100,100)"}},
      {"another designer's pages", {a, model, b}, pages, true, Qt::CopyAction,
       {"DeselectAllPages", "ImportHtmlPage(" + a + ",100,100)", "ImportHtmlPage(" + b + ",140,110)"}},
      {"pages without files", {}, pages, true, Qt::IgnoreAction, {}},
      {"a dynamo", {}, dynamo, false, Qt::IgnoreAction, {}},
  };
  for (const Case& c : cases) {
    app_.calls.clear();
    std::unique_ptr<QMimeData> data = files(c.files);
    if (!c.document.empty()) {
      ASSERT_NO_FATAL_FAILURE(putDocument(*data, c.document));
    }
    const Dropped dropped = dropOn(workspace_, *data, QPoint(100, 100));
    EXPECT_EQ(dropped.taken, c.taken) << c.what;
    // For a refused drag the action is Qt's default and says nothing about the window.
    if (c.taken) {
      EXPECT_EQ(dropped.action, c.action) << c.what;
    }
    EXPECT_EQ(app_.calls, c.calls) << c.what;
    if (&c == &cases[0]) {
      // Afterwards exactly the dropped pages are selected.
      EXPECT_EQ(app_.SelectedPageNames(), (std::vector<std::string>{"Order_Form", "b", "c"}));
      Check(gv()->Refresh(VARIANT_TRUE));
      screenshot("frmMain_dropped.png");
    }
  }
  // Text alone is not taken.
  app_.calls.clear();
  // The text looks like the path of a page file, but text alone must not be treated as a file
  // list.
  QMimeData text;
  text.setText(QStringLiteral("/drop/a.htm"));
  EXPECT_FALSE(dropOn(workspace_, text, QPoint(100, 100)).taken);
  EXPECT_TRUE(app_.calls.empty());

  // A failure ends the drop with nothing for the source to do; only the trace tells.
  app_.failImport = b;
  designertest::TraceCapture trace;
  std::unique_ptr<QMimeData> three = files({a, b, c});
  EXPECT_EQ(dropOn(workspace_, *three, QPoint(100, 100)).action, Qt::IgnoreAction);
  EXPECT_EQ(app_.calls.back(), "ImportHtmlPage(" + b + ",140,110)");
  EXPECT_NE(std::find(trace.texts.begin(), trace.texts.end(), "Exception in gvWorkspace_OLEDragDrop: The disk is full."),
            trace.texts.end());
  EXPECT_TRUE(user_->forms.empty());
}

TEST_F(EditAndDropTest, TheRestOfTheWindowOpensADroppedModelFileAndTakesNothingElse) {
  ASSERT_NO_FATAL_FAILURE(open());
  QWidget* parts[] = {window_.get(), &window_->CoolBar1(), &window_->CoolBar2(), &window_->staMain(), &window_->tlbMain()};
  for (QWidget* part : parts) {
    app_.calls.clear();
    // The same two files in both orders. With the model first the drop opens it and the other file
    // is ignored; with the page first the drop is refused, although a model follows.
    std::unique_ptr<QMimeData> model = files({"/drop/Sales.fgm", "/drop/a.htm"});
    const Dropped dropped = dropOn(part, *model, QPoint(5, 5));
    EXPECT_TRUE(dropped.taken) << part->objectName().toStdString();
    EXPECT_EQ(dropped.action, Qt::IgnoreAction) << part->objectName().toStdString();
    std::unique_ptr<QMimeData> html = files({"/drop/a.htm", "/drop/Sales.fgm"});
    EXPECT_FALSE(dropOn(part, *html, QPoint(5, 5)).taken) << part->objectName().toStdString();
    // The refused drop was sent as well, so exactly one call also proves that it opened nothing.
    EXPECT_EQ(app_.calls, std::vector<std::string>{"FileOpen(/drop/Sales.fgm)"}) << part->objectName().toStdString();
  }
}

// Pages dragged out carry every format, made before the drag starts: the clipboard document, the
// page files' paths as text and the page files; a drop of that data on a designer that did not
// start the drag imports the files, a drop of the window's own drag only moves the pages.
TEST_F(EditAndDropTest, PagesDraggedOutCarryTheirDocumentTheirPathsAndTheirFiles) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 40, 40, true);
  // A name beyond ASCII: the drag's text is the same UTF-8 as the clipboard's.
  app_.addPage("Grüße", "", 200, 40, true);
  const QPointF from = centreOf("Welcome");
  const QPoint to = (from + QPointF(60, 80)).toPoint();
  DropDeliverer deliverer(workspace_, to);
  // Noted from inside the drop, because the window's dragging state is over by the time the press
  // returns. That state is what tells its own drop from a foreign one.
  bool draggingDuringDrop = false;
  deliverer.during = [&] { draggingDuringDrop = window_->WorkspaceDragging(); };
  workspace_->installEventFilter(&deliverer);
  // What the drag carried, taken when it completes.
  QMimeData out;
  auto* sink = new CompletedDragSink;
  sink->completed = [&] {
    // The drag object may already have been deleted, in which case nothing is copied and the check
    // below reports a drag that carried nothing.
    auto* drag = qobject_cast<QDrag*>(deliverer.drag.data());
    if (drag == nullptr || drag->mimeData() == nullptr) return;
    for (const QString& format : drag->mimeData()->formats()) out.setData(format, drag->mimeData()->data(format));
  };
  ComPtr<IConnectionPointContainer> container;
  Check(gv()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put())));
  ComPtr<IConnectionPoint> point;
  Check(container->FindConnectionPoint(DIID_GraphViewEvents, point.put()));
  uint32_t cookie = 0;
  // The connection takes its own reference to the sink. The one from new is released after
  // Unadvise, so the sink lives for as long as it can be called.
  Check(point->Advise(sink, &cookie));
  QWindow* top = window_->windowHandle();
  // Queued before the press, since the press does not return until the drag is over. The move runs
  // while the control is waiting and turns the press into a drag.
  QTimer::singleShot(0, [&] { QTest::mouseMove(top, workspace_->mapTo(window_.get(), to)); });
  QTest::mousePress(top, Qt::LeftButton, Qt::NoModifier, workspace_->mapTo(window_.get(), from.toPoint()));
  workspace_->removeEventFilter(&deliverer);
  point->Unadvise(cookie);
  sink->Release();
  ASSERT_TRUE(deliverer.delivered);
  ASSERT_FALSE(out.formats().isEmpty()) << "the drag carried nothing";
  const auto own = static_cast<uint16_t>(modGlobal::gCF_FGW());
  // Built by the same routine that Copy uses and compared byte for byte, so drag and clipboard
  // cannot drift apart unnoticed.
  const std::vector<uint8_t> document = modCF::PagesClipboardData({"Welcome", "Grüße"}, modGlobal::gCF_FGW());
  EXPECT_EQ(platform::clipboard::takeData(out, own), document);
  EXPECT_EQ(out.text().toStdString(), pageFile("Welcome") + "\r\n" + pageFile("Grüße"));
  const std::vector<std::string> paths = {pageFile("Welcome"), pageFile("Grüße")};
  EXPECT_EQ(platform::clipboard::takeFileList(out), paths);
  QTest::mouseRelease(top, Qt::LeftButton, Qt::NoModifier, workspace_->mapTo(window_.get(), to));

  EXPECT_TRUE(draggingDuringDrop);
  EXPECT_FALSE(window_->WorkspaceDragging());
  // The own drop moved the pages and neither copied nor imported anything.
  for (const std::string& call : app_.calls) {
    EXPECT_EQ(call.find("Import"), std::string::npos) << call;
    EXPECT_EQ(call.find("AddPage"), std::string::npos) << call;
  }
  int32_t left = 0;
  Check(app_.page("Welcome")->get_Left(&left));
  EXPECT_NE(left, 40);

  // The same data from another designer window: the pages come as their files, at the drop.
  app_.calls.clear();
  // The very same data now counts as foreign, because this window is no longer dragging. The files
  // are imported from the drop point on, at (300, 250) and (340, 260).
  const Dropped dropped = dropOn(workspace_, out, QPoint(300, 250));
  EXPECT_TRUE(dropped.taken);
  EXPECT_EQ(dropped.action, Qt::CopyAction);
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"DeselectAllPages", "ImportHtmlPage(" + paths[0] + ",300,250)",
                                                  "ImportHtmlPage(" + paths[1] + ",340,260)"}));
}

// ---- menus, pop-ups, keys, tool bar commands and the status bar's help

// The editors' windows, recorded.
class EditorsRecorder final : public MissingDesignerEditors {
 public:
  // Shares the test's vector, so that calls to the different editor windows appear in one list in
  // their order.
  explicit EditorsRecorder(std::vector<std::string>& calls) : calls_(calls) {}
  int16_t PagePropertiesDisplay(QWidget*, const std::string& pageName) override {
    calls_.push_back("PageProperties(" + pageName + ")");
    return 0;
  }
  void DynamoManagerUnload() override { calls_.push_back("DynamoManagerUnload"); }
  void ScriptManagerUnload() override { calls_.push_back("ScriptManagerUnload"); }

 private:
  std::vector<std::string>& calls_;
};

// Adds what is needed to work menus like a user: opening them from the menu bar, answering a
// pop-up while it is open, and choosing an entry by key.
class MenuTest : public MainWindowTest {
 protected:
  void TearDown() override {
    // Tests install recorders that refer to their own local variables, which no longer exist here.
    // Editors and shell backend are therefore removed before the base class destroys the window,
    // so that nothing can call them during its end.
    SetDesignerEditors(nullptr);
    platform::ShellExec::setBackend(nullptr);
    // Empties the clipboard for the next test. Opening it can fail, and then it is left as it is.
    if (auto session = platform::clipboard::Session::open()) session->clear();
    MainWindowTest::TearDown();
  }
  QAction* entry(const char* name) {
    QAction* found = window_->findChild<QAction*>(QString::fromLatin1(name));
    // A non-fatal check, because ASSERT cannot be used in a function that returns a value. An
    // unknown name is reported as a failure and null is returned.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Opens a menu of the menu bar as a click does; the menu stays open.
  QMenu* openMenu(QMenu* menu) {
    QMenuBar* bar = window_->Menus().menuBar;
    // Clicks the middle of the title inside the menu bar, since the bar is one widget and its
    // titles are not widgets of their own.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    EXPECT_TRUE(platform::test::waitUntil([&] { return menu->isVisible(); }));
    return menu;
  }
  // Right-clicks at a workspace point; the pop-up menu shown is handed to answer once it has the
  // focus, as a user's choice would find it; then it is closed. A menu that never gets the focus
  // is closed after a deadline, so that the test fails instead of waiting for ever.
  void rightClick(QPointF at, std::function<void(QMenu&)> answer) {
    // While a pop-up is open the right click may not return, so the answer is given from a timer
    // that keeps running meanwhile. The timer looks every 10 milliseconds and must be started
    // before the click.
    bool answered = false;
    QTimer poll;
    poll.setInterval(10);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr || !menu->isVisible() || answered) return;
      // A choice made before the menu has the focus could go astray. After 5 seconds without it
      // the menu is closed unanswered, and the check at the end fails the test.
      if (QGuiApplication::focusWindow() != menu->windowHandle()) {
        if (waited.elapsed() > 5000) menu->close();
        return;
      }
      answered = true;
      poll.stop();
      answer(*menu);
      // Closes a menu that the answer left open, as it does when it only looks at the entries;
      // otherwise the click would not come back.
      if (menu->isVisible()) menu->close();
    });
    poll.start();
    mouse(QEvent::MouseButtonPress, at, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::RightButton);
    EXPECT_TRUE(answered);
  }
  void choose(QMenu& menu, QAction* action) {
    // Highlights the entry and presses Return, so the menu closes and the command runs the way it
    // does for a user, instead of triggering the action directly.
    menu.setActiveAction(action);
    QTest::keyClick(&menu, Qt::Key_Return);
  }
  void grabMenu(QMenu& menu, const std::string& name) {
    platform::test::processEvents();
    ASSERT_TRUE(menu.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/" + name)));
  }
  void select(const std::string& key) { Check(node(key)->put_Selected(VARIANT_TRUE)); }
  void activate() {
    window_->activateWindow();
    ASSERT_TRUE(platform::test::waitUntil([&] { return window_->Active(); }));
  }
};

TEST_F(MenuTest, TheMenusHaveTheirCaptionsAndKeysAndHideWhatIsNotOffered) {
  ASSERT_NO_FATAL_FAILURE(open());
  struct Case {
    const char* name;
    const char* caption;
    const char* keys;
  };
  const Case cases[] = {
      {"mnuFileNew", "&New...", "Ctrl+N"},
      {"mnuFileOpen", "&Open...", "Ctrl+O"},
      {"mnuFileClose", "&Close", ""},
      {"mnuFileSave", "&Save", "Ctrl+S"},
      {"mnuFileImportHTML", "Import &HTML File...", ""},
      {"mnuFileVerify", "&Verify", ""},
      {"mnuFileProperties", "Propert&ies", ""},
      {"mnuFileExit", "E&xit", ""},
      {"mnuEditCut", "Cu&t", "Ctrl+X"},
      {"mnuEditCopy", "&Copy", "Ctrl+C"},
      {"mnuEditPaste", "&Paste", "Ctrl+V"},
      {"mnuEditDelete", "&Delete", "Del"},
      {"mnuEditFind", "&Find...", "Ctrl+F"},
      {"mnuViewToolbarsStandard", "&Standard", ""},
      {"mnuViewToolbarsDrawing", "&Drawing", ""},
      {"mnuViewStatusBar", "&Status Bar", ""},
      {"mnuToolsRun", "&Run", "F5"},
      {"mnuToolsScriptManager", "&Script Manager...", "F6"},
      {"mnuToolsDynamoManager", "&Dynamo Manager...", "F7"},
      {"mnuToolsHtmlEditor", "&HTML Editor...", "Ctrl+E"},
      {"mnuToolsOptions", "&Options...", ""},
      {"mnuToolsSnapToGrid", "Snap To &Grid", ""},
      {"mnuHelpContents", "&Contents and Index", ""},
      {"mnuHelpWhatsThis", "What's &This?", "Shift+F1"},
      {"mnuHelpBooksDiscovering", "Discovering Fieldgate", ""},
      {"mnuHelpBooksReference", "Fieldgate Reference Guide", ""},
      {"mnuHelpAbout", "&About Fieldgate Developer Studio", ""},
  };
  for (const Case& c : cases) {
    QAction* found = entry(c.name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text().toStdString(), c.caption) << c.name;
    // toString() gives the key in its portable, untranslated form, so the comparison does not
    // depend on the language. An empty string stands for no key.
    EXPECT_EQ(found->shortcut().toString().toStdString(), c.keys) << c.name;
    EXPECT_TRUE(found->isVisible()) << c.name;
  }
  for (const char* hidden : {"mnuFileSaveAs", "mnuFilePageSetup", "mnuFilePrintPreview", "mnuFilePrint",
                             "mnuViewRefresh", "mnuToolsMacros"}) {
    // Hiding is not enough by itself: these entries must have no key either, or a command that is
    // not offered could look reachable.
    EXPECT_FALSE(entry(hidden)->isVisible()) << hidden;
    EXPECT_TRUE(entry(hidden)->shortcut().isEmpty()) << hidden;
  }
  std::vector<std::string> titles;
  for (QAction* menu : window_->Menus().menuBar->actions()) titles.push_back(menu->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "&Tools", "&Help"}));
  for (const char* toggle : {"mnuViewToolbarsStandard", "mnuViewToolbarsDrawing", "mnuViewStatusBar"})
    EXPECT_TRUE(entry(toggle)->isChecked()) << toggle;
  // The menu bar sits above the standard bar.
  EXPECT_LE(window_->Menus().menuBar->geometry().bottom(), window_->CoolBar1().geometry().top());
  screenshot("frmMain_menubar.png");
}

TEST_F(MenuTest, EachEntryCallsItsCommand) {
  ASSERT_NO_FATAL_FAILURE(open());
  std::vector<std::string> editors;
  SetDesignerEditors(std::make_unique<EditorsRecorder>(editors));
  app_.addPage("Welcome", "", 40, 40, true);
  const std::string file = modAutomation::ReadText(app_.page("Welcome").get(), &IFAPage::get_HtmlFile);
  // QAction::trigger() does nothing on a disabled action, so the states are first brought in line
  // with the page just selected.
  window_->RefreshButtonStates();
  // The order counts for the toggles: the standard bar's entry is triggered twice and must report
  // off and then on. The first number of ShowToolbar is the bar, 0 for the standard and 1 for the
  // drawing bar.
  const std::pair<const char*, std::string> cases[] = {
      {"mnuFileNew", "FileNew"},
      {"mnuFileOpen", "FileOpen()"},
      {"mnuFileClose", "FileClose(1)"},
      {"mnuFileSave", "FileSave"},
      {"mnuFileImportHTML", "FileImportHTMLFile"},
      {"mnuFileVerify", "FileVerifyApp"},
      {"mnuFileProperties", "FileProperties"},
      {"mnuEditFind", "EditFind"},
      {"mnuViewToolbarsStandard", "ShowToolbar(0,0)"},
      {"mnuViewToolbarsStandard", "ShowToolbar(0,1)"},
      {"mnuViewToolbarsDrawing", "ShowToolbar(1,0)"},
      {"mnuViewStatusBar", "ShowStatusbar(0)"},
      {"mnuToolsRun", "ToolsRun"},
      {"mnuToolsScriptManager", "ToolsScriptManager"},
      {"mnuToolsDynamoManager", "ToolsDynamoManager"},
      {"mnuToolsHtmlEditor", "ToolsHtmlEditor(" + file + ")"},
      {"mnuToolsOptions", "ToolsOptions(0)"},
      {"mnuHelpContents", "ShowHelpContents"},
      {"mnuHelpAbout", "ShowAboutBox"},
      {"mnuPagePopUpEditHTML", "ToolsHtmlEditor(" + file + ")"},
      {"mnuPagePopUpSetEntryPage", "SetEntryPage(Welcome)"},
      {"mnuPageViewPopUpVerify", "FileVerifyApp"},
      {"mnuPageViewPopUpProperties", "FileProperties"},
  };
  for (const auto& [name, call] : cases) {
    app_.calls.clear();
    entry(name)->trigger();
    ASSERT_FALSE(app_.calls.empty()) << name;
    // Only the last call is compared, since a command may ask for other things on its way.
    EXPECT_EQ(app_.calls.back(), call) << name;
  }
  entry("mnuPagePopUpProperties")->trigger();
  EXPECT_EQ(editors, (std::vector<std::string>{"PageProperties(Welcome)"}));
  // With no page selected the editor starts on its own.
  Check(node("Welcome")->put_Selected(VARIANT_FALSE));
  entry("mnuToolsHtmlEditor")->trigger();
  EXPECT_EQ(app_.calls.back(), "ToolsHtmlEditor()");
}

TEST_F(MenuTest, KeysReachTheEnabledCommandsOnly) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Qt delivers shortcuts only to the active window, so this has to come before the first key.
  activate();
  const std::pair<QKeyCombination, const char*> cases[] = {
      {Qt::Key_F5, "ToolsRun"},
      {Qt::Key_F6, "ToolsScriptManager"},
      {Qt::Key_F7, "ToolsDynamoManager"},
      {Qt::CTRL | Qt::Key_N, "FileNew"},
      {Qt::CTRL | Qt::Key_S, "FileSave"},
      {Qt::CTRL | Qt::Key_F, "EditFind"},
  };
  for (const auto& [keys, call] : cases) {
    app_.calls.clear();
    QTest::keyClick(window_.get(), keys.key(), keys.keyboardModifiers());
    EXPECT_EQ(app_.calls, (std::vector<std::string>{call})) << call;
  }
  // Printing has no key; a disabled command takes none either.
  app_.calls.clear();
  QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
  entry("mnuToolsRun")->setEnabled(false);
  QTest::keyClick(window_.get(), Qt::Key_F5);
  EXPECT_TRUE(app_.calls.empty());
  // Shift+F1 enters What's This mode.
  QTest::keyClick(window_.get(), Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
  // The mode stays on until it is left and would change what the following input does.
  QWhatsThis::leaveWhatsThisMode();
  // Delete deletes the selection, except while a page's name is being typed.
  app_.addPage("Welcome", "", 40, 40, true);
  // The page was selected from the test and not by a click, so Delete has to be enabled before its
  // key can work.
  window_->RefreshButtonStates();
  QTest::keyClick(window_.get(), Qt::Key_Delete);
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"DeletePages(Welcome)"}));
  app_.calls.clear();
  Check(gv()->StartNodeLabelEdit());
  ASSERT_NE(labelEditor(), nullptr);
  ASSERT_TRUE(labelEditor()->isVisible());
  labelEditor()->setFocus();
  // With the cursor at the start, Delete removes the W and leaves "elcome", which shows that the
  // key reached the text and not the menu.
  labelEditor()->setCursorPosition(0);
  QTest::keyClick(labelEditor(), Qt::Key_Delete);
  EXPECT_TRUE(app_.calls.empty());
  EXPECT_EQ(labelEditor()->text().toStdString(), "elcome");
}

TEST_F(MenuTest, ToolBarButtonsCallTheirCommands) {
  ASSERT_NO_FATAL_FAILURE(open());
  std::vector<std::string> editors;
  SetDesignerEditors(std::make_unique<EditorsRecorder>(editors));
  const std::pair<int32_t, const char*> cases[] = {
      {1, "FileNew"}, {2, "FileOpen()"}, {3, "FileSave"}, {14, "ToolsRun"}, {17, "ShowHelpContents"},
  };
  Toolbar& bar = window_->tlbMain();
  for (const auto& [index, call] : cases) {
    app_.calls.clear();
    // Some buttons are off at the start, such as Save for an unchanged model, and a disabled
    // button would ignore the trigger.
    bar.Buttons()(index).setEnabled(true);
    bar.Buttons()(index).action()->trigger();
    EXPECT_EQ(app_.calls, (std::vector<std::string>{call})) << index;
  }
  // The tool windows' check buttons show the window when pressed and close it when released.
  app_.calls.clear();
  // Each trigger flips a check button. The first presses it and goes to the application, which
  // shows the window; the second releases it and goes to the editors, which unload it.
  bar.Buttons()(12).action()->trigger();
  bar.Buttons()(13).action()->trigger();
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"ToolsDynamoManager", "ToolsScriptManager"}));
  bar.Buttons()(12).action()->trigger();
  bar.Buttons()(13).action()->trigger();
  EXPECT_EQ(editors, (std::vector<std::string>{"DynamoManagerUnload", "ScriptManagerUnload"}));
  bar.Buttons()(16).action()->trigger();
  EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
  QWhatsThis::leaveWhatsThisMode();
}

TEST_F(MenuTest, TheEditMenuFollowsTheSelectionAndTheModel) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 40, 40, false);
  app_.addPage("Choose", "", 200, 40, false);
  // One digit per entry in the order Cut, Copy, Paste, Delete, Find. "00001" is a model with
  // nothing selected, "11011" has a selection but nothing to paste, and "00000" has no open model.
  auto states = [&] {
    std::string seen;
    for (const char* name : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditDelete", "mnuEditFind"})
      seen += entry(name)->isEnabled() ? '1' : '0';
    return seen;
  };
  // Opening the menu brings it up to date.
  QMenu* menu = openMenu(window_->Menus().mnuEdit);
  EXPECT_EQ(states(), "00001");
  menu->close();
  select("Welcome");
  select("Choose");
  menu = openMenu(window_->Menus().mnuEdit);
  EXPECT_EQ(states(), "11011");
  ASSERT_NO_FATAL_FAILURE(grabMenu(*menu, "frmMain_editmenu.png"));
  menu->close();
  app_.open = false;
  window_->RefreshButtonStates();
  EXPECT_EQ(states(), "00000");
}

TEST_F(MenuTest, FilesCopiedElsewhereEnablePasteWithinTheTimersPeriod) {
  ASSERT_NO_FATAL_FAILURE(open());
  activate();
  window_->RefreshButtonStates();
  EXPECT_FALSE(entry("mnuEditPaste")->isEnabled());
  {
    // Scoped so that the clipboard is free again before the timer looks at it. The listed file
    // does not exist: enabling Paste depends on the list alone.
    auto session = platform::clipboard::Session::open();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->setFileList({(scratch_ / "a.htm").string()}));
  }
  ASSERT_TRUE(platform::test::waitUntil([&] { return window_->tlbMain().Buttons()(7).Enabled(); }));
  EXPECT_TRUE(entry("mnuEditPaste")->isEnabled());
}

TEST_F(MenuTest, TheStatusBarExplainsTheHighlightedEntryAndEmptiesWhenTheMenuCloses) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 40, 40, true);
  QMenu* file = openMenu(window_->Menus().mnuFile);
  EXPECT_EQ(app_.calls.back(), "RefreshRecentFilesMenu");
  // Highlighting is enough to bring up the help text; the command itself is not run.
  file->setActiveAction(entry("mnuFileVerify"));
  EXPECT_EQ(status(), "Verifies that the current Fieldgate application can be deployed");
  ASSERT_NO_FATAL_FAILURE(screenshot("frmMain_menuhelp.png"));
  ASSERT_NO_FATAL_FAILURE(grabMenu(*file, "frmMain_filemenu.png"));
  // A submenu's header says nothing.
  file->setActiveAction(window_->Menus().mnuFileRecentFiles->menuAction());
  EXPECT_EQ(status(), "");
  file->setActiveAction(entry("mnuFileExit"));
  EXPECT_EQ(status(), "Exits the application and prompts to save changes");
  file->close();
  EXPECT_EQ(status(), "");
  // The page pop-up names the selected page.
  rightClick(centreOf("Welcome"), [&](QMenu& menu) {
    // The text is put together with the selected page's name, which the right click has just made
    // Welcome.
    menu.setActiveAction(entry("mnuPagePopUpSetEntryPage"));
    EXPECT_EQ(status(), "Sets Welcome as the entry page");
    menu.setActiveAction(entry("mnuPagePopUpProperties"));
    EXPECT_EQ(status(), "Shows page properties for Welcome");
  });
  EXPECT_EQ(status(), "");
}

TEST_F(MenuTest, ThePagePopUpOffersOnePagesCommandsForOnePageOnly) {
  ASSERT_NO_FATAL_FAILURE(open());
  std::vector<std::string> editors;
  SetDesignerEditors(std::make_unique<EditorsRecorder>(editors));
  app_.addPage("Welcome", "", 40, 40, false);
  app_.addPage("Choose", "", 200, 40, false);
  app_.addPage("Goodbye", "", 200, 200, false);
  Check(app_.Model()->put_ExitPage(Bstr("Goodbye")));
  // One digit per entry: Properties, Edit HTML, Rename and Set Entry Page, which need a single
  // page, then Cut, Copy and Delete, which work on a whole selection.
  auto states = [&] {
    std::string seen;
    for (const char* name : {"mnuPagePopUpProperties", "mnuPagePopUpEditHTML", "mnuPagePopUpRename",
                             "mnuPagePopUpSetEntryPage", "mnuPagePopUpCut", "mnuPagePopUpCopy", "mnuPagePopUpDelete"})
      seen += entry(name)->isEnabled() ? '1' : '0';
    return seen;
  };
  // A right click on a page selects it; the pop-up's default entry opens its properties.
  std::string seen;
  rightClick(centreOf("Welcome"), [&](QMenu& menu) {
    seen = states();
    EXPECT_EQ(menu.defaultAction(), entry("mnuPagePopUpProperties"));
    ASSERT_NO_FATAL_FAILURE(grabMenu(menu, "frmMain_pagepopup.png"));
    choose(menu, entry("mnuPagePopUpProperties"));
  });
  EXPECT_EQ(seen, "1111111");
  EXPECT_EQ(editors, (std::vector<std::string>{"PageProperties(Welcome)"}));
  // Two pages: only the commands for a selection.
  select("Welcome");
  select("Choose");
  // Clicking a page that is already selected keeps the whole selection, so both pages count:
  // "0000111".
  rightClick(centreOf("Choose"), [&](QMenu&) { seen = states(); });
  EXPECT_EQ(seen, "0000111");
  // The exit page cannot become the entry page.
  Check(node("Welcome")->put_Selected(VARIANT_FALSE));
  Check(node("Choose")->put_Selected(VARIANT_FALSE));
  select("Goodbye");
  rightClick(centreOf("Goodbye"), [&](QMenu& menu) {
    seen = states();
    // Rename opens the page's label for typing.
    choose(menu, entry("mnuPagePopUpRename"));
  });
  // All but the fourth digit are on, because the exit page may do everything except become the
  // entry page.
  EXPECT_EQ(seen, "1110111");
  ASSERT_NE(labelEditor(), nullptr);
  EXPECT_TRUE(labelEditor()->isVisible());
}

TEST_F(MenuTest, TheWorkspacePopUpPastesWhatTheClipboardHoldsAndInsertsAtThePointer) {
  ASSERT_NO_FATAL_FAILURE(open());
  auto pasteEntry = [&] {
    QAction* paste = entry("mnuPageViewPopUpPaste");
    return paste->text().toStdString() + (paste->isEnabled() ? "" : " (off)");
  };
  std::string seen;
  rightClick(QPointF(300, 200), [&](QMenu&) { seen = pasteEntry(); });
  EXPECT_EQ(seen, "&Paste Page (off)");
  // The caption follows the number of files, "File" for one and "Files" for more. With nothing to
  // paste it reads "Paste Page" and is disabled.
  const std::pair<std::vector<std::string>, const char*> lists[] = {
      {{(scratch_ / "a.htm").string()}, "&Paste File"},
      {{(scratch_ / "a.htm").string(), (scratch_ / "b.htm").string()}, "&Paste Files"},
  };
  for (const auto& [files, caption] : lists) {
    {
      auto session = platform::clipboard::Session::open();
      ASSERT_NE(session, nullptr);
      ASSERT_TRUE(session->setFileList(files));
    }
    rightClick(QPointF(300, 200), [&](QMenu& menu) {
      seen = pasteEntry();
      ASSERT_NO_FATAL_FAILURE(grabMenu(menu, "frmMain_workspacepopup.png"));
    });
    EXPECT_EQ(seen, caption);
  }
  // Verify and Properties follow the File menu's entries.
  entry("mnuFileVerify")->setEnabled(false);
  rightClick(QPointF(300, 200), [&](QMenu&) {
    seen = entry("mnuPageViewPopUpVerify")->isEnabled() ? "on" : "off";
  });
  EXPECT_EQ(seen, "off");
  // Insert Page: centred on the pointer; the tool stays as it is.
  app_.calls.clear();
  const QPoint pointer(250, 180);
  rightClick(QPointF(pointer), [&](QMenu& menu) {
    // The real pointer is moved after the menu has opened, as the insert goes by where it stands
    // at the choice: 250 - 16 = 234 and 180 - 16 = 164. The point of the right click was the same,
    // so both agree.
    QCursor::setPos(workspace_->mapToGlobal(pointer));
    choose(menu, entry("mnuPageViewPopUpInsertPage"));
  });
  ASSERT_EQ(app_.calls, (std::vector<std::string>{"AddPage(,234,164)"}));
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kSelectPage);
  // Unlike a click with the Insert Page tool, this way of inserting opens no label for typing.
  EXPECT_EQ(labelEditor() == nullptr || !labelEditor()->isVisible(), true);
}

TEST_F(MenuTest, SnapToGridTurnsTheGridTheCheckMarkAndTheSettingTogether) {
  ASSERT_NO_FATAL_FAILURE(open());
  // Read instead of assumed, so the test holds for either default.
  const bool before = property(&GraphView::get_SnapToGrid);
  QMenu* tools = openMenu(window_->Menus().mnuTools);
  EXPECT_EQ(entry("mnuToolsSnapToGrid")->isChecked(), before);
  choose(*tools, entry("mnuToolsSnapToGrid"));
  EXPECT_EQ(property(&GraphView::get_SnapToGrid), !before);
  // A fresh settings object reads the stored value, so this checks what was saved and not what the
  // window remembers.
  EXPECT_EQ(clsSettings().SnapToGrid(), !before);
  tools = openMenu(window_->Menus().mnuTools);
  EXPECT_EQ(entry("mnuToolsSnapToGrid")->isChecked(), !before);
  tools->close();
}

TEST_F(MenuTest, BooksOpenFromTheDocumentationFolderAndAFailureIsReported) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(shelltest::Registry::setString(shelltest::Registry::Hive::LocalMachine,
                                          shelltest::installationKey() + "\\Rendition Locations", "Documentation",
                                          (scratch_ / "docs").string()),
            shelltest::Registry::Success);
  // Records the requests instead of starting a viewer, so the two files need not exist. Their
  // paths are the documentation folder from the registry joined with each book's file name.
  designertest::RecordingShell shell;
  platform::ShellExec::setBackend(&shell);
  entry("mnuHelpBooksDiscovering")->trigger();
  entry("mnuHelpBooksReference")->trigger();
  std::vector<std::string> opened;
  for (const platform::ShellExec::Request& request : shell.requests) opened.push_back(request.file);
  EXPECT_EQ(opened, (std::vector<std::string>{(scratch_ / "docs" / "fdg_disc.pdf").string(),
                                             (scratch_ / "docs" / "fdg_ref.pdf").string()}));
  EXPECT_EQ(status(), "");
  EXPECT_TRUE(user_->forms.empty());
  // From here the shell answers that no program handles the file. One error dialog must follow,
  // and the status bar must be empty again afterwards.
  shell.answer = platform::ShellExec::NoAssociation;
  entry("mnuHelpBooksReference")->trigger();
  EXPECT_EQ(user_->forms.size(), 1u);
  EXPECT_EQ(status(), "");
}

TEST_F(MenuTest, ARecentFileThatIsGoneIsReportedAndOneThatIsThereOpens) {
  ASSERT_NO_FATAL_FAILURE(open());
  const std::string there = (scratch_ / "there.fgm").string();
  std::ofstream(there) << "x";
  app_.recent.MaxFileCount(5);
  // The latest file comes first in the list, so the one added second becomes entry 1 and this one,
  // which was never created, entry 2.
  app_.recent.AddFile((scratch_ / "gone.fgm").string());
  app_.recent.AddFile(there);
  app_.calls.clear();
  entry("mnuFileRecentFilesEntry1")->trigger();
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"FileOpen(" + there + ")"}));
  EXPECT_TRUE(user_->forms.empty());
  entry("mnuFileRecentFilesEntry2")->trigger();
  // Still the single call from the first entry: the missing file is reported without the
  // application being asked to open it.
  EXPECT_EQ(app_.calls.size(), 1u);
  EXPECT_EQ(user_->forms.size(), 1u);
}

TEST_F(MenuTest, ExitUnloadsTheOtherFormsAndClosesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(open());
  auto* tool = new QWidget();
  tool->setObjectName(QStringLiteral("frmDynamoManager"));
  // Registers the widget as a loaded form, which puts it among those that Exit has to unload
  // before the main window closes.
  Forms::Load(*tool);
  tool->show();
  entry("mnuFileExit")->trigger();
  EXPECT_FALSE(Forms::IsLoaded(*tool));
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"FileClose(1)"}));
}

}  // namespace
