// The main window offscreen with the real graph view, subclassing component and model server:
// its start, its minimum size, the drawing tools driven by input events, the rename rule, the
// write-back of moved pages, Escape, the close, the Edit commands over the real clipboard, and
// drags out of and drops onto the workspace and the rest of the window.
#include "forms/frmMain.h"

#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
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
#include "workspace_input.h"
#include "forms/IMainWindowApplication.h"
#include "forms/controls/ImageList.h"
#include "forms/controls/StatusBar.h"
#include "forms/controls/Toolbar.h"
#include "platform/clipboard.h"
#include "platform/com/bstr.h"
#include "platform/com/sinkobject.h"
#include "platform/cursor.h"
#include "platform/qtapplication.h"
#include "platform/registry.h"
#include "platform/xvfb.h"
#include "shell/IDesignerEditors.h"
#include "shell/clsCFDocument.h"
#include "shell/clsCustomClipboard.h"
#include "shell/clsLine.h"
#include "shell/clsMRUFileList.h"
#include "shell/clsSettings.h"
#include "shell/modAutomation.h"
#include "shell/modCF.h"
#include "shell/modGlobal.h"

namespace {

// The clipboard's format table and lock are this test run's own.
const std::string kRuntime = platform::test::useScratchRuntimeFolder();

using platform::ComPtr;
using modAutomation::Check;

using modeltest::Bstr;
using platform::comtest::i4;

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
    Check(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                           reinterpret_cast<void**>(model_.put())));
  }
  frmMain* window = nullptr;
  std::vector<std::string> calls;
  bool renameResult = true;
  bool cancelAddPage = false;
  bool failClose = false;
  bool closeResult = true;
  clsMRUFileList recent;

  bool IsModelOpen() override { return true; }
  ComPtr<IFAModel> Model() override { return model_; }
  ComPtr<IFAPage> AddPage(const std::string& name, const std::string& description, int32_t left, int32_t top,
                          bool) override {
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
    if (failClose) throw std::runtime_error("The disk went away.");
    return closeResult;
  }
  clsMRUFileList& RecentFiles() override { return recent; }
  bool Modified() override {
    VARIANT_BOOL modified = VARIANT_FALSE;
    Check(model_->get_Modified(&modified));
    return modified != VARIANT_FALSE;
  }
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
      for (uint32_t i = 0; i < keys.parray->rgsabound[0].cElements; ++i)
        names.push_back(platform::fromBstr(static_cast<BSTR*>(keys.parray->pvData)[i]));
    }
    VariantClear(&keys);
    return names;
  }
  void DeselectAllPages() override {
    calls.push_back("DeselectAllPages");
    for (const std::string& name : SelectedPageNames()) {
      ComPtr<Nodes> nodes;
      Check(window->gvWorkspace()->get_Nodes(nodes.put()));
      VARIANT key;
      VariantInit(&key);
      key.vt = VT_BSTR;
      key.bstrVal = platform::toBstr(name);
      ComPtr<GraphNode> node;
      Check(nodes->get_Item(key, node.put()));
      VariantClear(&key);
      Check(node->put_Selected(VARIANT_FALSE));
    }
  }
  void DeletePages(std::vector<std::string> names, bool) override {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
    calls.push_back("DeletePages(" + joined + ")");
  }
  bool ImportHtmlPage(const std::string& path, int32_t x, int32_t y) override {
    calls.push_back("ImportHtmlPage(" + path + "," + std::to_string(x) + "," + std::to_string(y) + ")");
    if (path == failImport) throw std::runtime_error("The disk is full.");
    // A selected page named after the file, as the application adds it.
    std::string name = std::filesystem::path(path).stem().string();
    std::replace(name.begin(), name.end(), ' ', '_');
    if (!page(name)) addPage(name, "", x, y, true);
    return notCopied.count(path) == 0;
  }
  // Imports whose file's text does not become the page's, and one that fails.
  std::set<std::string> notCopied;
  std::string failImport;
  void ToolsRun() override { calls.push_back("ToolsRun"); }

  ComPtr<IFAPage> addPage(const std::string& name, const std::string& description, int32_t left, int32_t top,
                          bool select, int32_t image = 1) {
    ComPtr<IFAPageCollection> pages;
    Check(model_->get_Pages(pages.put()));
    ComPtr<IFAPage> page;
    Check(pages->Add(Bstr(name), Bstr(description), left, top, page.put()));
    ComPtr<Nodes> nodes;
    Check(window->gvWorkspace()->get_Nodes(nodes.put()));
    ComPtr<GraphNode> node;
    Check(nodes->Add(Bstr(name), image, missing(), i4(left), i4(top), missing(), node.put()));
    if (select) Check(node->put_Selected(VARIANT_TRUE));
    return page;
  }
  ComPtr<IFALink> addLink(const std::string& from, const std::string& to) {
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
    if (FAILED(pages->Item(Bstr(name), page.put()))) return {};
    return page;
  }
  bool hasLink(const std::string& from, const std::string& to) {
    ComPtr<IFALinkCollection> links;
    Check(model_->get_Links(links.put()));
    ComPtr<IFALink> link;
    return SUCCEEDED(links->Item(Bstr(from), Bstr(to), link.put())) && link;
  }

 private:
  std::string uniqueName() {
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
  explicit TestClipboardApplication(TestApplication& app) : app_(app) {}
  IFAModel* Model() override { return app_.Model().get(); }
  std::string ModelFolder() override { return app_.folder; }
  std::string UniqueDynamoName(const std::string& name) override { return name; }
  std::string UniquePageName(const std::string& name) override {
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

class MainWindowTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    static const bool registered = [] {
      for (const char* server : {FG_SUBCLASSER_LIBRARY, FG_GRAPHVIEW_LIBRARY, FG_AUTOMODEL_SERVER}) {
        if (platform::comtest::regsvr(server, "") != 0) return false;
      }
      return true;
    }();
    ASSERT_TRUE(registered);
    app_.start();
    platform::msgbox::setBackend(user_);
    modCF::SetApplication(&clipboardApp_);
  }
  void TearDown() override {
    modCF::SetApplication(nullptr);
    window_.reset();
    platform::msgbox::setBackend(nullptr);
    ShellTest::TearDown();
  }

  void open(int width = 640, int height = 440) {
    window_ = std::make_unique<frmMain>(app_);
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
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, workspace_->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(workspace_, &event);
  }
  void clickTool(int32_t index) { window_->tlbDrawing().Buttons()(index).action()->trigger(); }
  std::string status() const { return window_->staMain().Panels()(1).Text(); }
  ComPtr<GraphNode> node(const std::string& key) { return designertest::nodeByKey(gv(), key); }
  std::string label(const std::string& key) { return modAutomation::ReadText(node(key).get(), &GraphNode::get_Label); }
  QPointF centreOf(const std::string& key) { return designertest::centreOf(node(key).get()); }
  bool property(HRESULT (GraphView::*getter)(VARIANT_BOOL*)) {
    VARIANT_BOOL value = VARIANT_FALSE;
    Check((gv()->*getter)(&value));
    return value != VARIANT_FALSE;
  }
  int32_t mousePointer() {
    int32_t pointer = -1;
    Check(gv()->get_MousePointer(&pointer));
    return pointer;
  }
  QLineEdit* labelEditor() { return workspace_->findChild<QLineEdit*>(QStringLiteral("m_txtEditBox")); }
  void typeLabel(const QString& text) {
    QLineEdit* box = labelEditor();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    box->setText(text);
    Q_EMIT box->textEdited(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
  }
  void screenshot(const std::string& name) {
    platform::test::processEvents();
    ASSERT_TRUE(window_->grab().toImage().save(QString::fromStdString(platform::test::artifactFolder() + "/" + name)));
  }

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
    EXPECT_EQ(drawing.Buttons()(i).ToolTipText(), tips[i - 1]);
    EXPECT_EQ(drawing.Buttons()(i).Image(), i);
    EXPECT_EQ(drawing.Buttons()(i).Value(), i == 1 ? tbrPressed : tbrUnpressed);
    EXPECT_EQ(drawing.Buttons()(i).Visible(), i != 3);
  }
  Toolbar& standard = window_->tlbMain();
  ASSERT_EQ(standard.Buttons().Count(), 17);
  const int32_t pictured[] = {1, 2, 3, 5, 6, 7, 8, 10, 12, 13, 14, 16, 17};
  for (int32_t image = 1; image <= 13; ++image) EXPECT_EQ(standard.Buttons()(pictured[image - 1]).Image(), image);
  EXPECT_FALSE(standard.Buttons()(9).Visible());
  EXPECT_FALSE(standard.Buttons()(10).Visible());
  EXPECT_EQ(standard.Buttons()(12).ToolTipText(), "Dynamo Manager");
  EXPECT_EQ(standard.Buttons()(12).Style(), tbrCheck);
  ImageList& pictures = window_->imlMainToolbar();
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
  EXPECT_FALSE(bar.Buttons()(5).Enabled());
  EXPECT_FALSE(bar.Buttons()(3).Enabled());
  // A change of the model: within the timer's period Save is on and the caption is asked for once.
  app_.addPage("Welcome", "", 40, 40, false);
  ASSERT_TRUE(platform::test::waitUntil([&] { return bar.Buttons()(3).Enabled(); }));
  EXPECT_EQ(app_.captionUpdates, 1);
  // Selecting a page turns on Cut, Copy and Delete at once; Paste waits for something to paste.
  mouse(QEvent::MouseButtonPress, centreOf("Welcome"));
  mouse(QEvent::MouseButtonRelease, centreOf("Welcome"));
  for (int32_t index : {5, 6, 8}) EXPECT_TRUE(bar.Buttons()(index).Enabled()) << index;
  EXPECT_FALSE(bar.Buttons()(7).Enabled());
  EXPECT_EQ(app_.captionUpdates, 1);
}

TEST_F(MainWindowTest, HidingTheBarsGivesTheWorkspaceTheirRoom) {
  ASSERT_NO_FATAL_FAILURE(open());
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
  mouse(QEvent::MouseButtonPress, QPointF(150, 120));
  mouse(QEvent::MouseButtonRelease, QPointF(150, 120));
  // Centred on the click: half the 32-pixel icon up and left.
  ASSERT_EQ(app_.calls, (std::vector<std::string>{"AddPage(,134,104)"}));
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kSelectPage);
  EXPECT_EQ(status(), "");
  ASSERT_NO_FATAL_FAILURE(typeLabel(QStringLiteral("Welcome")));
  EXPECT_EQ(app_.calls.back(), "RenamePage(NewPage1,Welcome)");
  EXPECT_EQ(label("NewPage1"), "Welcome");
}

TEST_F(MainWindowTest, ACancelledInsertOpensNoLabelForTyping) {
  ASSERT_NO_FATAL_FAILURE(open());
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
  EXPECT_TRUE(box == nullptr || !box->isVisible());
}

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
  EXPECT_NE(exit.pixelColor(16, 16), exit.pixelColor(0, 0));
}

TEST_F(MainWindowTest, RightClicksAskForTheMenuOfWhatIsUnderThePointer) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 40, 40, false);
  std::vector<frmMainState::PopUp> menus;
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
  SetDesignerEditors(nullptr);
}

TEST_F(MainWindowTest, RefusedNamesAreReportedAndTheLabelKeepsItsName) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Choose", "", 60, 60, true);
  const char* refused[] = {"Two words", "", "bad/name"};
  for (const char* name : refused) {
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
  EXPECT_EQ(window_->RubberBand()->pt1(), (platform::Point{centre.x(), centre.y()}));
  const platform::Rect clip = platform::cursorClip();
  if (!clip.empty()) {
    // The workspace's client area (without its scroll bars) on the screen.
    const platform::Rect client = platform::clientRect(platform::windowHandle(workspace_));
    const QPoint origin = workspace_->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(clip.left, origin.x());
    EXPECT_EQ(clip.top, origin.y());
    EXPECT_EQ(clip.right - clip.left, client.right - client.left);
  }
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
  const Drop drops[] = {
      {"Choose", "Cannot drop here because a link to Choose exists.", false},
      {"Oops", "Cannot link to Error Page.", false},
      {"", "Drop on a page to create a link.", false},
      {"Welcome", "Drop here to create a self-referencing link to Welcome", true},
  };
  for (const Drop& drop : drops) {
    app_.calls.clear();
    clickTool(5);
    mouse(QEvent::MouseButtonPress, centreOf("Welcome"));
    const QPointF at = drop.target.empty() ? QPointF(150, 320) : centreOf(drop.target);
    mouse(QEvent::MouseMove, at);
    EXPECT_EQ(status(), drop.hover);
    mouse(QEvent::MouseButtonRelease, at);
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
  QTest::keyClick(workspace_, Qt::Key_Escape);
  EXPECT_FALSE(window_->LinkDragging());
  EXPECT_EQ(window_->RubberBand(), nullptr);
  EXPECT_TRUE(platform::cursorClip().empty());
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kSelectPage);
  mouse(QEvent::MouseButtonRelease, QPointF(200, 200));
  EXPECT_TRUE(app_.calls.empty());
  // With the Pan tool too.
  clickTool(2);
  QTest::keyClick(workspace_, Qt::Key_Escape);
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kSelectPage);
  EXPECT_FALSE(property(&GraphView::get_HideNodeSelection));
}

TEST_F(MainWindowTest, PanningScrollsByThePointersMovement) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 100, 100, false);
  app_.addPage("FarAway", "", 1500, 1200, false);
  clickTool(2);
  EXPECT_EQ(status(), "Drag the workspace to scroll");
  EXPECT_TRUE(property(&GraphView::get_HideNodeSelection));
  EXPECT_FALSE(property(&GraphView::get_AllowNodeDrag));
  float left = 0, top = 0;
  node("Welcome")->get_Left(&left);
  node("Welcome")->get_Top(&top);
  mouse(QEvent::MouseButtonPress, QPointF(300, 250));
  EXPECT_EQ(window_->LastMouseDownPoint(), (platform::Point{300, 250}));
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
  EXPECT_EQ(window_->CurrentTool(), frmMainState::kPan);
}

using designertest::DropDeliverer;

TEST_F(MainWindowTest, MovedPagesAreWrittenBackSnappedToTheGrid) {
  clsSettings settings;
  settings.SnapToGrid(true);
  settings.GridSize(20);
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 40, 40, true);
  app_.addPage("Choose", "", 200, 40, false);
  const QPointF from = centreOf("Welcome");
  const QPoint to = (from + QPointF(67, 53)).toPoint();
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
  EXPECT_NE(left, 40);
  EXPECT_EQ(left % 20, 0);
  EXPECT_EQ(topValue % 20, 0);
  // The page not moved keeps its place.
  ComPtr<IFAPage> other = app_.page("Choose");
  Check(other->get_Left(&left));
  EXPECT_EQ(left, 200);
}

TEST_F(MainWindowTest, CancellingTheCloseKeepsTheWindowAsItWas) {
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
  EXPECT_FALSE(window_->close());
  // Nothing written: not the recent files, not the window's placement.
  EXPECT_EQ(userHiveText(), hiveBefore);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"FileClose(1)"}));
  EXPECT_EQ(trace.texts, (std::vector<std::string>{"<Form_QueryUnload>"}));
  // Still subclassed: the minimum size is still answered.
  window_->hide();
  window_->setMinimumSize(0, 0);
  window_->show();
  const platform::Point least = frmMainState::MinimumTrackSize(platform::twipsPerPixelX(), platform::twipsPerPixelY());
  EXPECT_TRUE(platform::test::waitUntil([&] { return window_->minimumWidth() == least.x; }));
}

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
  ASSERT_TRUE(platform::test::waitUntil([&] { return !window_->ClipboardChanged(); })) << "the timer reads the flag";
  designertest::TraceCapture trace;
  QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
  EXPECT_TRUE(window_->ClipboardChanged());
  EXPECT_EQ(std::count(trace.texts.begin(), trace.texts.end(), "WM_DRAWCLIPBOARD"), 1);

  ASSERT_TRUE(window_->close());
  EXPECT_NE(platform::clipboardViewer(), handle);
  int32_t helpOwner = 0;
  Check(modGlobal::gComDlg().get_hWnd(&helpOwner));
  EXPECT_EQ(static_cast<platform::WindowHandle>(helpOwner), handle);
  trace.texts.clear();
  QGuiApplication::clipboard()->setText(QStringLiteral("copied again"));
  platform::test::processEvents();
  EXPECT_EQ(std::count(trace.texts.begin(), trace.texts.end(), "WM_DRAWCLIPBOARD"), 0);
}

TEST_F(MainWindowTest, AFailingCloseIsReportedAndStillCloses) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.failClose = true;
  EXPECT_TRUE(window_->close());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(user_->forms.size(), 1u);
}

TEST_F(MainWindowTest, ScreenshotOfAnApplication) {
  ASSERT_NO_FATAL_FAILURE(open(720, 480));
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
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Calls back when the workspace's node drag completes (OLECompleteDrag), while its drag object
// still lives.
class CompletedDragSink final : public platform::SinkObject<IDispatch, DIID_GraphViewEvents> {
 public:
  std::function<void()> completed;
  HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
    if (id == 10 && completed) completed();
    return S_OK;
  }
};

class EditAndDropTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    folder_ = scratch_ / "Sales App";
    fs::create_directories(folder_);
    app_.folder = folder_.string();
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
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    const bool taken = enter.isAccepted() && move.isAccepted();
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return {taken, drop.dropAction()};
  }
  std::unique_ptr<QMimeData> files(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    platform::clipboard::putFileList(*data, paths);
    return data;
  }
  void putDocument(QMimeData& data, const std::u16string& document) {
    ASSERT_TRUE(platform::clipboard::putData(data, static_cast<uint16_t>(modGlobal::gCF_FGW()),
                                             clsCFDocument::BytesOfText(document)));
  }
  std::string documentObject() {
    std::unique_ptr<clsCFDocument> document = modCF::GetClipboardCFDocument();
    return document ? document->ObjectName() : std::string();
  }

  fs::path folder_;
};

TEST_F(EditAndDropTest, CopyThenPastePlacesTheCopiesAtTheFixedPointOrWhereTheWorkspaceWasPressed) {
  ASSERT_NO_FATAL_FAILURE(open());
  writeFile(pageFile("Welcome"), "<html>welcome</html>\r\n");
  app_.addPage("Welcome", "The start", 40, 40, true);
  app_.addPage("Choose", "", 240, 40, true);
  window_->EditCopy();
  EXPECT_EQ(documentObject(), "PAGES");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), pageFile("Welcome") + "\r\n" + pageFile("Choose"));
  EXPECT_EQ(platform::clipboard::takeFileList(*QGuiApplication::clipboard()->mimeData()),
            (std::vector<std::string>{pageFile("Welcome"), pageFile("Choose")}));

  app_.calls.clear();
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
  int32_t effect = -1;
  ASSERT_TRUE(clipboard.GetPreferredDropEffect(effect));
  clipboard.ClipboardClose();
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
  for (const std::string& file : {a, b, model, kept}) writeFile(file, "text of " + file);
  app_.notCopied = {kept};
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
  EXPECT_EQ(app_.calls, imports);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(fs::exists(model)) << "a model file is never a page";
  EXPECT_TRUE(fs::exists(kept)) << "its text did not become the page's";
  EXPECT_EQ(readFile(pageFile("Start")), "start") << "the application's own page file";
  EXPECT_FALSE(modGlobal::gClipboard().IsClipboardOpen());
}

TEST_F(EditAndDropTest, APasteTheClipboardRefusesIsReportedAndAddsNothing) {
  ASSERT_NO_FATAL_FAILURE(open());
  const std::string a = (scratch_ / "a.htm").string();
  writeFile(a, "a");
  {
    clsCustomClipboard clipboard;
    ASSERT_TRUE(clipboard.ClipboardOpen(0));
    clipboard.ClearClipboard();
    ASSERT_TRUE(clipboard.SetFileList({a}));
    clipboard.ClipboardClose();
  }
  clsCustomClipboard otherProgram;
  ASSERT_TRUE(otherProgram.ClipboardOpen(0));
  window_->EditPaste(true);
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"DeselectAllPages"}));
  EXPECT_EQ(user_->forms.size(), 1u) << "the error dialog";
  // A dynamo on the clipboard is no page to paste.
  otherProgram.ClipboardClose();
  QMimeData* dynamo = new QMimeData;
  ASSERT_NO_FATAL_FAILURE(putDocument(*dynamo, u"<CF_FGW><VERSION>1.0</VERSION><DYNAMO><NAME>D</NAME></DYNAMO></CF_FGW>"));
  QGuiApplication::clipboard()->setMimeData(dynamo);
  app_.calls.clear();
  window_->EditPaste(true);
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"DeselectAllPages"}));
}

TEST_F(EditAndDropTest, FilesDroppedOnTheWorkspaceOpenAModelOrBecomePagesFromTheDropPoint) {
  ASSERT_NO_FATAL_FAILURE(open());
  app_.addPage("Welcome", "", 300, 40, true);
  const std::string a = "/drop/Order Form.htm", b = "/drop/b.htm", c = "/drop/c.htm", model = "/drop/Sales.FGM";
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
    std::unique_ptr<QMimeData> model = files({"/drop/Sales.fgm", "/drop/a.htm"});
    const Dropped dropped = dropOn(part, *model, QPoint(5, 5));
    EXPECT_TRUE(dropped.taken) << part->objectName().toStdString();
    EXPECT_EQ(dropped.action, Qt::IgnoreAction) << part->objectName().toStdString();
    std::unique_ptr<QMimeData> html = files({"/drop/a.htm", "/drop/Sales.fgm"});
    EXPECT_FALSE(dropOn(part, *html, QPoint(5, 5)).taken) << part->objectName().toStdString();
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
  bool draggingDuringDrop = false;
  deliverer.during = [&] { draggingDuringDrop = window_->WorkspaceDragging(); };
  workspace_->installEventFilter(&deliverer);
  // What the drag carried, taken when it completes.
  QMimeData out;
  auto* sink = new CompletedDragSink;
  sink->completed = [&] {
    auto* drag = qobject_cast<QDrag*>(deliverer.drag.data());
    if (drag == nullptr || drag->mimeData() == nullptr) return;
    for (const QString& format : drag->mimeData()->formats()) out.setData(format, drag->mimeData()->data(format));
  };
  ComPtr<IConnectionPointContainer> container;
  Check(gv()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put())));
  ComPtr<IConnectionPoint> point;
  Check(container->FindConnectionPoint(DIID_GraphViewEvents, point.put()));
  uint32_t cookie = 0;
  Check(point->Advise(sink, &cookie));
  QWindow* top = window_->windowHandle();
  QTimer::singleShot(0, [&] { QTest::mouseMove(top, workspace_->mapTo(window_.get(), to)); });
  QTest::mousePress(top, Qt::LeftButton, Qt::NoModifier, workspace_->mapTo(window_.get(), from.toPoint()));
  workspace_->removeEventFilter(&deliverer);
  point->Unadvise(cookie);
  sink->Release();
  ASSERT_TRUE(deliverer.delivered);
  ASSERT_FALSE(out.formats().isEmpty()) << "the drag carried nothing";
  const auto own = static_cast<uint16_t>(modGlobal::gCF_FGW());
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
  const Dropped dropped = dropOn(workspace_, out, QPoint(300, 250));
  EXPECT_TRUE(dropped.taken);
  EXPECT_EQ(dropped.action, Qt::CopyAction);
  EXPECT_EQ(app_.calls, (std::vector<std::string>{"DeselectAllPages", "ImportHtmlPage(" + paths[0] + ",300,250)",
                                                  "ImportHtmlPage(" + paths[1] + ",340,260)"}));
}

}  // namespace
