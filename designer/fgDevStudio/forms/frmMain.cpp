/*
 * Runs the designer's main window: tool bars, status bar and the graph view control that draws
 * pages as nodes and links as edges. The control is driven late-bound through call, put and
 * method, and its events come back through the Events sink to gvWorkspace_Event, which unpacks the
 * arguments and picks a handler. Handlers leave decisions to frmMainState and changes of the model
 * to IMainWindowApplication. The constructor leaves the control disabled until Load configures it.
 * QueryUnload takes down Load's hooks, and the destructor releases what is left.
 */
#include "forms/frmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMenuBar>
#include <QPixmap>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "FGAUTOUTILITYLib.h"
#include "GraphViewHost.h"
#include "GraphViewLib.h"
#include "IComDlg.h"
#include "clsTimer.h"
#include "forms/GraphViewHosting.h"
#include "forms/IMainWindowApplication.h"
#include "forms/controls/ImageList.h"
#include "forms/controls/StatusBar.h"
#include "forms/controls/Toolbar.h"
#include "forms/clsOptions.h"
#include "forms/frmError.h"
#include "forms/frmMainMenus.h"
#include "platform/clipboard.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/font.h"
#include "platform/com/guid.h"
#include "platform/com/picture.h"
#include "platform/com/safearray.h"
#include "platform/com/sinkobject.h"
#include "platform/cursor.h"
#include "platform/clipboard.h"
#include "platform/help.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/systemmetrics.h"
#include "resources/mainWindowPictures.h"
#include "shell/Forms.h"
#include "shell/IDesignerEditors.h"
#include "shell/RaisedError.h"
#include "shell/SubClassClient.h"
#include "shell/clsCFDocument.h"
#include "shell/clsCustomClipboard.h"
#include "shell/clsClipboardViewer.h"
#include "shell/clsLine.h"
#include "shell/clsSettings.h"
#include "shell/clsWaitCursor.h"
#include "shell/modAutomation.h"
#include "shell/modCF.h"
#include "shell/modDebug.h"
#include "shell/modFileSystem.h"
#include "shell/modGlobal.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

using frmMainState::Pointer;
using platform::ComPtr;
constexpr auto i2 = platform::variantI2;
constexpr auto i4 = platform::variantI4;
constexpr auto r4 = platform::variantR4;
constexpr auto boolean = platform::variantBool;
constexpr auto noValue = platform::variantMissing;

namespace {

constexpr int32_t kUnknownError = 1024;
constexpr int32_t kNotAValidPageName = 1034;
constexpr int32_t kRenameFailed = 1036;
constexpr int32_t kFileDoesNotExist = 1041;
constexpr int32_t kWarning = 1043;
// Not a string number like those above but the message type for frmError::Display; 1 picks the
// error picture.
constexpr int32_t kErrorMessage = 1;

// Members of the graph view, by dispatch identifier.
constexpr DISPID kPicture = 0x6803001E;
constexpr DISPID kHWnd = 0x6803001D;
constexpr DISPID kEnabled = 0x6803001B;
constexpr DISPID kImageList = 0x68030016;
constexpr DISPID kNodeFont = 0x68030014;
constexpr DISPID kEdgeFont = 0x68030013;
constexpr DISPID kEdgeFontColor = 0x68030012;
constexpr DISPID kNodeFontColor = 0x68030011;
constexpr DISPID kEdgeColor = 0x68030010;
constexpr DISPID kBackColor = -501;
constexpr DISPID kMouseIcon = 0x6803000F;
constexpr DISPID kMousePointer = 0x6803000E;
constexpr DISPID kAllowNodeDrag = 0x6803000D;
constexpr DISPID kAllowNodeLabelEdit = 0x6803000C;
constexpr DISPID kHideNodeSelection = 0x6803000B;
constexpr DISPID kRedraw = 0x68030008;
constexpr DISPID kEdgeArrow = 0x68030007;
constexpr DISPID kGridSize = 0x68030006;
constexpr DISPID kSnapToGrid = 0x68030005;
constexpr DISPID kShowGrid = 0x68030004;
constexpr DISPID kAllowSelection = 0x68030003;
constexpr DISPID kRefresh = -550;
constexpr DISPID kScrollBy = 0x6003004F;
constexpr DISPID kNodeHitTest = 0x60030052;
constexpr DISPID kStartNodeLabelEdit = 0x60030054;
constexpr DISPID kEndNodeLabelEdit = 0x60030055;
constexpr DISPID kArrowScaleFactor = 0x68030001;
// Members of the control's font objects.
constexpr DISPID kFontName = 0, kFontSize = 2, kFontBold = 3, kFontItalic = 4, kFontUnderline = 5,
                 kFontStrikethrough = 6;

// The events of the graph view in the order of its event interface.
constexpr DISPID kEventIds[] = {1, 2, 3, 4, -602, -603, -604, -605, -606, 5, 6, 7, 8, 9, 10, 11, 12};
// These are positions in kEventIds, not event identifiers: NodeMoved = 3 stands for identifier 4
// and KeyDown = 4 for -602. Positions 1, 5 and 6 have no name because gvWorkspace_Event does
// nothing for them. A change to the array's order must be made here too.
enum EventPosition {
  SelChange = 0,
  AfterNodeLabelEdit = 2,
  NodeMoved = 3,
  KeyDown = 4,
  MouseDown = 7,
  MouseMove = 8,
  MouseUp = 9,
  DblClick = 10,
  OLEStartDrag = 11,
  OLESetData = 12,
  OLEGiveFeedback = 13,
  OLECompleteDrag = 14,
  OLEDragDrop = 15,
  OLEDragOver = 16,
};

// Borrows the pointer without an AddRef. The result must not go to VariantClear, which would
// release a reference that was never taken.
VARIANT object(IDispatch* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = value;
  return v;
}

// A late-bound call; the arguments in their written order. Failures throw with the server's text.
VARIANT call(IDispatch* target, DISPID id, uint16_t kind, std::vector<VARIANT> arguments = {}) {
  // DISPPARAMS holds its arguments last first, so for the pair x, y the y lands in rgvarg[0].
  // gvWorkspace_Event reads incoming arguments in the same backward order.
  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<uint32_t>(reversed.size());
  const bool put = kind == DISPATCH_PROPERTYPUT || kind == DISPATCH_PROPERTYPUTREF;
  // Automation wants the new value of a property put to be named DISPID_PROPERTYPUT; gets and
  // methods pass no names.
  params.rgdispidNamedArgs = put ? &named : nullptr;
  params.cNamedArgs = put ? 1 : 0;
  // The caller owns what is returned and has to clear it. A put gets no result slot, so it returns
  // the empty value.
  VARIANT result;
  VariantInit(&result);
  modAutomation::Check(target->Invoke(id, IID_NULL, 0, kind, &params, put ? nullptr : &result, nullptr, nullptr));
  return result;
}
// The value is not cleared here, so a string passed in stays the caller's to free, as setFont does
// with the font name.
void put(IDispatch* target, DISPID id, VARIANT value) { call(target, id, DISPATCH_PROPERTYPUT, {value}); }
void putRef(IDispatch* target, DISPID id, IDispatch* value) {
  call(target, id, DISPATCH_PROPERTYPUTREF, {object(value)});
}
void method(IDispatch* target, DISPID id, std::vector<VARIANT> arguments = {}) {
  VARIANT result = call(target, id, DISPATCH_METHOD, std::move(arguments));
  // The result is of no interest but still has to be cleared, since a method may hand back a
  // string or an object reference.
  VariantClear(&result);
}

std::string nodeKey(GraphNode* node) { return modAutomation::ReadText(node, &GraphNode::get_Key); }

// Rounds halves away from zero: 10.5 gives 11 and -10.5 gives -11, where a plain cast would cut
// them to 10 and -10.
int32_t rounded(float value) { return static_cast<int32_t>(std::lround(value)); }

void showUnknownError(const std::exception& error) { frmError::Display(kErrorMessage, kUnknownError, error.what()); }

// An OK box of the window: the text with its one argument, the caption, the icon.
void tell(platform::WindowHandle owner, int32_t textId, const std::string& argument, int32_t captionId, uint32_t icon) {
  platform::msgbox::Request request;
  request.owner = owner;
  request.text = modUtility::FormatResString(textId, argument);
  request.caption = modResources::LoadResString(captionId);
  request.style = platform::msgbox::MB_OK | icon;
  platform::msgbox::messageBox(request);
}

// ---- drag data of the workspace's data objects

bool hasFormat(DataObject& data, int16_t format) {
  VARIANT_BOOL present = VARIANT_FALSE;
  modAutomation::Check(data.GetFormat(format, &present));
  // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and not for 1.
  return present != VARIANT_FALSE;
}

std::vector<uint8_t> bytesIn(DataObject& data, int16_t format) {
  VARIANT value;
  VariantInit(&value);
  modAutomation::Check(data.GetData(format, &value));
  std::vector<uint8_t> bytes;
  // Only a byte array is read. Any other value, an empty one included, gives an empty vector
  // instead of an error.
  if (value.vt == (VT_ARRAY | VT_UI1) && value.parray != nullptr) {
    const auto* first = static_cast<const uint8_t*>(value.parray->pvData);
    bytes.assign(first, first + value.parray->rgsabound[0].cElements);
  }
  VariantClear(&value);
  return bytes;
}

std::string textIn(DataObject& data, int16_t format) {
  VARIANT value;
  VariantInit(&value);
  modAutomation::Check(data.GetData(format, &value));
  // A value that is not a string counts as empty text, from which linesOf makes an empty list.
  std::string text = value.vt == VT_BSTR ? platform::fromBstr(value.bstrVal) : std::string();
  VariantClear(&value);
  return text;
}

void setBytes(DataObject& data, int16_t format, const std::vector<uint8_t>& bytes) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_ARRAY | VT_UI1;
  value.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<uint32_t>(bytes.size()));
  if (value.parray == nullptr) throw std::bad_alloc();
  if (!bytes.empty()) std::memcpy(value.parray->pvData, bytes.data(), bytes.size());
  // The result is kept until the VARIANT is cleared, because Check throws on failure and the array
  // would leak. setText follows the same order.
  const HRESULT hr = data.SetData(value, i2(format));
  VariantClear(&value);
  modAutomation::Check(hr);
}

void setText(DataObject& data, int16_t format, const std::string& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = platform::toBstr(text);
  const HRESULT hr = data.SetData(value, i2(format));
  VariantClear(&value);
  modAutomation::Check(hr);
}

// Splits at line feeds and drops empty lines, so the text a, line feed, line feed, b gives two
// entries. A carriage return stays part of its line. This is the counterpart of
// gvWorkspace_OLESetData, which joins file paths with single line feeds.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty()) lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The clipboard document is parsed only where its kind counts.
frmMainState::DragData dragDataOf(DataObject& data, bool readDocument) {
  frmMainState::DragData read;
  const int16_t own = modGlobal::gCF_FGW();
  // A format number of 0 counts as no designer format, and the data object is then not asked.
  read.hasDocument = own != 0 && hasFormat(data, own);
  // Drag-over passes true because it needs the document's kind. The drop passes false, and
  // documentObject then keeps its initial value.
  if (read.hasDocument && readDocument) {
    clsCFDocument document;
    document.XML(clsCFDocument::TextOfBytes(bytesIn(data, own)));
    read.documentObject = document.ObjectName();
  }
  if (hasFormat(data, clsCustomClipboard::CF_HDROP)) read.files = linesOf(textIn(data, clsCustomClipboard::CF_HDROP));
  return read;
}

frmMainState::DragData filesOf(const QMimeData& mime) {
  frmMainState::DragData read;
  read.files = platform::clipboard::takeFileList(mime);
  return read;
}

// Paths compare by what they name.
std::string canonical(const std::string& path) {
  // weakly_canonical also accepts a path whose last parts do not exist. On an error the text comes
  // back as given, so the comparison falls back to the spelling.
  std::error_code error;
  const std::filesystem::path named = std::filesystem::weakly_canonical(path, error);
  return error ? path : named.string();
}

}  // namespace

// The container side of the control: it runs, and it is named gvWorkspace.
class frmMain::Site final : public IGraphViewSite {
 public:
  bool userMode() override { return true; }
  std::string extenderName() override { return "gvWorkspace"; }
  void propertyChanged(const char*) override {}
};

// The control may hold a reference to this sink for longer than the window lives. The destructor
// therefore calls forget() before it releases the sink, and an event that comes later is answered
// with S_OK and goes nowhere.
class frmMain::Events final : public platform::SinkObject<IDispatch, DIID_GraphViewEvents> {
 public:
  explicit Events(frmMain* owner) : owner_(owner) {}
  void forget() { owner_ = nullptr; }
  HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS* params, VARIANT*, EXCEPINFO*, uint32_t*) override {
    if (owner_ == nullptr || params == nullptr) return S_OK;
    // Turns the event's identifier into its position in kEventIds. An identifier that is not
    // listed matches nothing and is still answered with S_OK.
    for (int position = 0; position < static_cast<int>(std::size(kEventIds)); ++position) {
      if (kEventIds[position] == id) owner_->gvWorkspace_Event(position, params);
    }
    return S_OK;
  }

 private:
  frmMain* owner_;
};

// Cut off from its window by forget() in the same way as Events. Each tick of the timer that Load
// starts refreshes the buttons and menu entries.
class frmMain::TimerEvents final : public platform::SinkObject<IDispatch, DIID_clsTimerEvents> {
 public:
  explicit TimerEvents(frmMain* owner) : owner_(owner) {}
  void forget() { owner_ = nullptr; }
  HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
    if (owner_ != nullptr && id == DISPID_ThatTime) owner_->RefreshButtonStates();
    return S_OK;
  }

 private:
  frmMain* owner_;
};

// Joins the window's native messages to the form: the first function asks frmMainState how a
// message is to be answered, the second passes it to WindowProc. It captures a bare pointer to the
// window, so it has to be reset before the window is gone.
struct frmMain::Subclassing {
  explicit Subclassing(frmMain* owner)
      : client([](uint32_t message) { return frmMainState::ResponseTo(message); },
               [owner](platform::WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
                 return owner->WindowProc(window, message, wParam, lParam);
               }) {}
  SubClassClient client;
};

namespace {

// The connection point of a source interface, or null.
ComPtr<IConnectionPoint> connectionPoint(IUnknown* source, const IID& events) {
  ComPtr<IConnectionPointContainer> container;
  if (FAILED(source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put())))) {
    return {};
  }
  ComPtr<IConnectionPoint> point;
  // The result is not tested: when the source does not offer this interface, point stays null, and
  // each caller checks for that before it advises or unadvises.
  container->FindConnectionPoint(events, point.put());
  return point;
}

}  // namespace

frmMain::frmMain(IMainWindowApplication& application, QWidget* parent)
    : QWidget(parent),
      application_(application),
      settings_(std::make_unique<clsSettings>()),
      site_(std::make_unique<Site>()),
      imlModel_(std::make_unique<ImageList>()),
      imlTools_(std::make_unique<ImageList>()),
      imlMainToolbar_(std::make_unique<ImageList>()) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QString::fromStdString(modResources::LoadResString(1)));
  coolBar1_ = new QWidget(this);
  coolBar1_->setObjectName(QStringLiteral("CoolBar1"));
  tlbMain_ = new Toolbar(coolBar1_);
  tlbMain_->setObjectName(QStringLiteral("tlbMain"));
  coolBar2_ = new QWidget(this);
  coolBar2_->setObjectName(QStringLiteral("CoolBar2"));
  tlbDrawing_ = new Toolbar(coolBar2_);
  tlbDrawing_->setObjectName(QStringLiteral("tlbDrawing"));
  tlbDrawing_->setOrientation(Qt::Vertical);
  staMain_ = new StatusBar(this);
  staMain_->setObjectName(QStringLiteral("staMain"));
  // The order of the panels counts: setStatusText writes to panel 1, the one that stretches over
  // the free width.
  staMain_->Panels().Add().setAutoSize(sbrSpring);
  staMain_->Panels().Add().setAutoSize(sbrContents);
  Panel& clock = staMain_->Panels().Add();
  clock.setStyle(sbrTime);
  clock.setAutoSize(sbrContents);
  // loadPageIcons scales each page picture to this same size, and gvWorkspace_MouseDown passes it
  // to InsertPosition. A new size has to be set here and in loadPageIcons alike.
  imlModel_->setImageWidth(32);
  imlModel_->setImageHeight(32);
  imlTools_->setImageWidth(16);
  imlTools_->setImageHeight(16);
  imlMainToolbar_->setImageWidth(16);
  imlMainToolbar_->setImageHeight(16);
  createWorkspace();
  // The window's own parts take dropped model files.
  for (QWidget* part : std::initializer_list<QWidget*>{this, coolBar1_, coolBar2_, staMain_, tlbMain_}) part->setAcceptDrops(true);
  menus_ = std::make_unique<frmMainMenus>(*this, application_);
  PopUpMenu = [this](frmMainState::PopUp menu, QPoint screen) { menus_->PopUp(menu, screen); };
  // Key preview: the window sees every key of its controls before they do.
  qApp->installEventFilter(this);
  Forms::Load(*this);
}

frmMain::~frmMain() {
  // Comes first, so that no key or drag event reaches eventFilter while the members are being
  // taken down.
  qApp->removeEventFilter(this);
  line_.reset();
  // The clip holds for the whole desktop. A window destroyed in the middle of a link drag would
  // otherwise leave the pointer penned into a rectangle that no longer means anything.
  if (linkDragging_) platform::clipCursor(nullptr);
  m_ClipboardViewer.reset();
  subclassing_.reset();
  if (timerEvents_ != nullptr) {
    // forget() has to come before Release(): the timer may still hold the sink, and a tick after
    // this must not reach a destroyed window.
    timerEvents_->forget();
    timerEvents_->Release();
  }
  if (buttonStateTimer_ != nullptr) buttonStateTimer_->Release();
  if (events_ != nullptr) {
    if (workspace_ != nullptr) {
      // Needs the cookie that Advise stored in createWorkspace and a control that is still
      // referenced, so it comes before the Release of workspace_.
      if (auto point = connectionPoint(workspace_, DIID_GraphViewEvents)) point->Unadvise(eventsCookie_);
    }
    events_->forget();
    events_->Release();
  }
  if (workspace_ != nullptr) workspace_->Release();
  // The Terminate event.
  const std::string rule(42, '-');
  modDebug::DebugTrace(rule);
  modDebug::DebugTrace(" Fieldgate Developer Studio ShutDown");
  modDebug::DebugTrace(rule);
}

void frmMain::createWorkspace() {
  const GraphViewHostEntries& host = GraphViewHost();
  modAutomation::Check(CoCreateInstance(CLSID_GraphView, nullptr, CLSCTX_INPROC_SERVER, IID_GraphView,
                                        reinterpret_cast<void**>(&workspace_)));
  // The control gets a bare pointer to site_, which the window goes on owning. The destructor's
  // body releases workspace_ before the member site_ is destroyed.
  host.setSite(workspace_, site_.get());
  host.initProperties(workspace_);
  workspaceWindow_ = host.window(workspace_);
  workspaceWindow_->setParent(this);
  workspaceWindow_->setObjectName(QStringLiteral("gvWorkspace"));
  // Disabled until the window's start configures it.
  put(workspace_, kEnabled, boolean(false));
  // The window keeps its own reference to the sink and gives it up in the destructor, after
  // forget().
  events_ = new Events(this);
  if (auto point = connectionPoint(workspace_, DIID_GraphViewEvents)) point->Advise(events_, &eventsCookie_);
  host.shown(workspace_);
}

platform::WindowHandle frmMain::hWnd() { return platform::windowHandle(this); }

void frmMain::Load() {
  try {
    settings_->RestoreFormState(*this);
    // Fills the image list whose handle configureWorkspace then gives to the control.
    loadPageIcons();
    configureWorkspace();
    buildDrawingToolbar();
    buildMainToolbar();
    show();
    ResizeFormContents();
    update();
    // Attached after the restore and the first show, so the messages these cause do not reach
    // WindowProc.
    subclassing_ = std::make_unique<Subclassing>(this);
    for (uint32_t message : frmMainState::SubclassedMessages()) {
      modAutomation::Check(subclassing_->client.attach(hWnd(), message));
    }
    // Starts as changed, so that the first refresh looks at the clipboard even if nothing is
    // copied after the start.
    clipboardChanged_ = true;
    m_ClipboardViewer = std::make_unique<clsClipboardViewer>();
    // The notice just raises the flag. The clipboard itself is read by the next
    // RefreshButtonStates, at the latest on the next timer tick.
    m_ClipboardViewer->ClipboardChanged = [this] {
      modDebug::DebugTrace("WM_DRAWCLIPBOARD");
      clipboardChanged_ = true;
    };
    m_ClipboardViewer->InitClipboardChangeNotification(hWnd());
    modAutomation::Check(CoCreateInstance(CLSID_clsTimer, nullptr, CLSCTX_INPROC_SERVER, IID_clsTimer,
                                          reinterpret_cast<void**>(&buttonStateTimer_)));
    timerEvents_ = new TimerEvents(this);
    if (auto point = connectionPoint(buttonStateTimer_, DIID_clsTimerEvents)) point->Advise(timerEvents_, &timerCookie_);
    // The setter takes the interval by address, hence the variable; QueryUnload stops the timer
    // the same way with 0.
    int32_t interval = 500;
    modAutomation::Check(static_cast<clsTimer*>(buttonStateTimer_)->put_Interval(&interval));
  } catch (const std::exception& error) {
    // A failure skips the steps after it but leaves the window standing. QueryUnload and the
    // destructor therefore test the hooks and the timer for null before they touch them.
    showUnknownError(error);
  }
}

void frmMain::loadPageIcons() {
  auto fileOf = [this](int32_t role) {
    switch (role) {
      case 1: return settings_->IconNormalPage();
      case 2: return settings_->IconEntryPage();
      case 3: return settings_->IconExitPage();
      default: return settings_->IconErrorPage();
    }
  };
  // The position in the list is the role: 1 normal, 2 entry, 3 exit, 4 error. Each pass has to add
  // exactly one picture, or the later roles would show the wrong one.
  for (int32_t role = 1; role <= 4; ++role) {
    const std::string file = fileOf(role);
    QPixmap picture;
    if (!file.empty() && modFileSystem::FileExists(file)) picture.load(QString::fromStdString(file));
    // Reached with a null picture when the setting is empty, the file is missing or it cannot be
    // read; the built-in icon then takes its place, so a bad setting never leaves a gap in the
    // list.
    if (picture.isNull()) picture = mainWindowPictures::PageIcon(role);
    // The aspect ratio is kept, so a 64 by 32 picture becomes 32 by 16 and is not stretched to a
    // square.
    if (picture.size() != QSize(32, 32)) picture = picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imlModel_->ListImages().Add(picture);
  }
}

void frmMain::configureWorkspace() {
  IDispatch* gv = workspace_;
  put(gv, kImageList, i4(imlModel_->hImageList()));
  setFont(kNodeFont, settings_->PageLabelFont());
  setFont(kEdgeFont, settings_->LinkLabelFont());
  put(gv, kAllowNodeDrag, boolean(true));
  put(gv, kAllowNodeLabelEdit, boolean(true));
  VARIANT arrow = call(gv, kEdgeArrow, DISPATCH_PROPERTYGET);
  // The arrow is an object of the control, changed in place. If the control hands back no object,
  // its arrow scale is left alone.
  if (arrow.vt == VT_DISPATCH && arrow.pdispVal != nullptr) put(arrow.pdispVal, kArrowScaleFactor, r4(1.0f));
  VariantClear(&arrow);
  put(gv, kSnapToGrid, boolean(settings_->SnapToGrid()));
  put(gv, kGridSize, i4(settings_->GridSize()));
  put(gv, kShowGrid, boolean(settings_->ShowGrid()));
  put(gv, kBackColor, i4(settings_->ModelBackColor()));
  put(gv, kEdgeColor, i4(settings_->LinkColor()));
  put(gv, kNodeFontColor, i4(settings_->PageLabelFontColor()));
  put(gv, kEdgeFontColor, i4(settings_->LinkLabelFontColor()));
  put(gv, kHideNodeSelection, boolean(false));
  put(gv, kAllowSelection, boolean(true));
  put(gv, kRedraw, boolean(true));
  // Enabled after fonts, grid and colours are set, so the user cannot work in a half-configured
  // workspace. The constructor had switched it off.
  put(gv, kEnabled, boolean(true));
  const std::string background = settings_->BackgroundPicture();
  if (!background.empty() && modFileSystem::FileExists(background)) {
    ComPtr<IPicture> picture;
    // A file that cannot be loaded as a picture is passed over without a message, and the
    // workspace goes without a background picture.
    if (SUCCEEDED(platform::loadPicture(background, picture.put()))) putRef(gv, kPicture, picture.get());
  }
  // The position here is the index setPointer uses for cursors_: Pan 0, Grab 1, Insert 2, Link 3,
  // SelfLink 4. Both places have to change together.
  const mainWindowPictures::Cursor kinds[] = {mainWindowPictures::Cursor::Pan, mainWindowPictures::Cursor::Grab,
                                              mainWindowPictures::Cursor::Insert, mainWindowPictures::Cursor::Link,
                                              mainWindowPictures::Cursor::SelfLink};
  for (size_t i = 0; i < std::size(kinds); ++i) {
    modAutomation::Check(
        platform::createPicture(mainWindowPictures::CursorPicture(kinds[i]), PICTYPE_ICON, cursors_[i].put()));
  }
}

// The control takes a font object it can read by its members' numbers: its own, given the
// setting's face.
void frmMain::setFont(DISPID member, const ComPtr<IFont>& font) {
  if (!font) return;
  VARIANT current = call(workspace_, member, DISPATCH_PROPERTYGET);
  if (current.vt != VT_DISPATCH || current.pdispVal == nullptr) {
    VariantClear(&current);
    return;
  }
  IDispatch* target = current.pdispVal;
  BSTR name = nullptr;
  CY size{};
  // These values stand if a getter fails; 400 is the normal weight.
  int16_t weight = 400;
  BOOL32 italic = 0, underline = 0, strikethrough = 0;
  font->get_Name(&name);
  font->get_Size(&size);
  font->get_Weight(&weight);
  font->get_Italic(&italic);
  font->get_Underline(&underline);
  font->get_Strikethrough(&strikethrough);
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = name;
  VARIANT points;
  VariantInit(&points);
  points.vt = VT_R8;
  // A CY counts ten-thousandths, so 82500 means 8.25 points.
  points.dblVal = static_cast<double>(size.int64) / 10000.0;
  try {
    put(target, kFontName, text);
    put(target, kFontSize, points);
    // The control's font knows bold only as on or off. 700 is the usual bold weight, so a
    // semi-bold 600 comes out as not bold.
    put(target, kFontBold, boolean(weight >= 700));
    put(target, kFontItalic, boolean(italic != 0));
    put(target, kFontUnderline, boolean(underline != 0));
    put(target, kFontStrikethrough, boolean(strikethrough != 0));
    putRef(workspace_, member, target);
  } catch (...) {
    // text owns the name string and current the reference to the font object, so both have to be
    // cleared on failure as well as at the normal end.
    VariantClear(&text);
    VariantClear(&current);
    throw;
  }
  VariantClear(&text);
  VariantClear(&current);
}

// What the options dialog changes of the workspace's look.
class frmMain::Workspace final : public IOptionsWorkspace {
 public:
  explicit Workspace(frmMain& owner) : owner_(owner) {}
  void Redraw(bool redraw) override { put(gv(), kRedraw, boolean(redraw)); }
  void BackColor(int32_t color) override { put(gv(), kBackColor, i4(color)); }
  void EdgeColor(int32_t color) override { put(gv(), kEdgeColor, i4(color)); }
  void NodeFontColor(int32_t color) override { put(gv(), kNodeFontColor, i4(color)); }
  void EdgeFontColor(int32_t color) override { put(gv(), kEdgeFontColor, i4(color)); }
  void NodeFont(IFont& font) override { owner_.setFont(kNodeFont, held(font)); }
  void EdgeFont(IFont& font) override { owner_.setFont(kEdgeFont, held(font)); }
  void ShowGrid(bool show) override { put(gv(), kShowGrid, boolean(show)); }
  void SnapToGrid(bool snap) override { put(gv(), kSnapToGrid, boolean(snap)); }
  void GridSize(int32_t pixels) override { put(gv(), kGridSize, i4(pixels)); }

 private:
  IDispatch* gv() { return owner_.workspace_; }
  static ComPtr<IFont> held(IFont& font) {
    // The font is borrowed from the caller. The AddRef gives the ComPtr a reference of its own to
    // release.
    font.AddRef();
    return ComPtr<IFont>(&font);
  }
  frmMain& owner_;
};

IOptionsWorkspace& frmMain::OptionsWorkspace() {
  // Made on the first request and then kept, so the reference handed out stays valid for as long
  // as the window does.
  if (!optionsWorkspace_) optionsWorkspace_ = std::make_unique<Workspace>(*this);
  return *optionsWorkspace_;
}

void frmMain::buildDrawingToolbar() {
  static const char* const kTips[] = {"Select Page", "Pan", "Magnify", "Insert Page", "Create Link"};
  for (int32_t tool = 1; tool <= 5; ++tool) imlTools_->ListImages().Add(mainWindowPictures::ToolPicture(tool));
  tlbDrawing_->setImageList(imlTools_.get());
  for (int32_t tool = 1; tool <= 5; ++tool) {
    // Button position, tool number and picture number are one and the same. The click handler
    // passes Index() straight to SelectTool, and CurrentTool works from the positions, so a button
    // put in between would renumber the tools after it.
    ToolbarButton& button = tlbDrawing_->Buttons().Add({}, tbrCheck, tool);
    button.setToolTipText(kTips[tool - 1]);
  }
  tlbDrawing_->Buttons()(1).setValue(tbrPressed);
  // Magnify is hidden, not left out, so that Insert Page stays button 4 and Create Link button 5.
  tlbDrawing_->Buttons()(3).setVisible(false);
  tlbDrawing_->addButtonClick([this](ToolbarButton& button) {
    try {
      SelectTool(static_cast<int16_t>(button.Index()));
    } catch (const std::exception& error) {
      showUnknownError(error);
    }
  });
}

void frmMain::buildMainToolbar() {
  struct Button {
    const char* tip;
    int32_t style;
  };
  static const Button kButtons[] = {
      {"New", tbrDefault},        {"Open", tbrDefault},       {"Save", tbrDefault},     {"", tbrSeparator},
      {"Cut", tbrDefault},        {"Copy", tbrDefault},       {"Paste", tbrDefault},    {"Delete", tbrDefault},
      {"", tbrSeparator},         {"Undo", tbrDefault},       {"", tbrSeparator},       {"Dynamo Manager", tbrCheck},
      {"Script Manager", tbrCheck}, {"Run", tbrDefault},      {"", tbrSeparator},       {"Whats this?", tbrDefault},
      {"Help", tbrDefault},
  };
  // The positions of the buttons that have a picture. The separators 4, 9, 11 and 15 are missing,
  // so picture 8 goes to button 10, for example.
  static const int32_t kPictured[] = {1, 2, 3, 5, 6, 7, 8, 10, 12, 13, 14, 16, 17};
  for (int32_t picture = 1; picture <= 13; ++picture) {
    imlMainToolbar_->ListImages().Add(mainWindowPictures::ToolbarPicture(picture));
  }
  // Added after the 13 numbered pictures and found by key, so they do not shift the picture
  // numbers of the buttons.
  for (const char* key : {"RecycleBin16x16", "HardDrive16x16"}) {
    imlMainToolbar_->ListImages().Add(key, mainWindowPictures::StatusPicture(key));
  }
  tlbMain_->setImageList(imlMainToolbar_.get());
  for (const Button& button : kButtons) tlbMain_->Buttons().Add({}, button.style).setToolTipText(button.tip);
  for (int32_t picture = 1; picture <= 13; ++picture) tlbMain_->Buttons()(kPictured[picture - 1]).setImage(picture);
  // Undo and the separator before it are hidden and not removed: buttons 11 to 17 keep their
  // positions, on which kPictured relies.
  tlbMain_->Buttons()(9).setVisible(false);
  tlbMain_->Buttons()(10).setVisible(false);
  // Any click on the standard tool bar first ends a rename in progress.
  tlbMain_->addButtonClick([this](ToolbarButton&) {
    try {
      // Ending the edit is this handler's whole job; it does not look at which button was clicked.
      method(workspace_, kEndNodeLabelEdit);
    } catch (const std::exception& error) {
      showUnknownError(error);
    }
  });
}

void frmMain::ResizeFormContents() {
  try {
    const int32_t tx = platform::twipsPerPixelX();
    const int32_t ty = platform::twipsPerPixelY();
    // The menu bar stands above the client area the rest is laid out in.
    const int32_t menuHeight = menus_ ? menus_->height() : 0;
    if (menus_) menus_->menuBar->setGeometry(0, 0, width(), menuHeight);
    const int32_t barHeight = tlbMain_->sizeHint().height();
    coolBar1_->setGeometry(0, menuHeight, width(), barHeight);
    tlbMain_->setGeometry(0, 0, width(), barHeight);
    const int32_t statusHeight = staMain_->sizeHint().height();
    staMain_->setGeometry(0, height() - statusHeight, width(), statusHeight);
    // isVisibleTo tells whether the bar would show in its window, even before the window itself is
    // shown. isVisible would say no until then, and no room would be left for the bar.
    const int32_t top1 = menuHeight + (coolBar1_->isVisibleTo(this) ? barHeight : 0);
    const int32_t drawingWidth = tlbDrawing_->sizeHint().width();
    // Kept from going negative: in a window lower than its bars the drawing bar gets height 0.
    coolBar2_->setGeometry(0, top1, drawingWidth, std::max(0, height() - top1 - statusHeight));
    tlbDrawing_->setGeometry(0, 0, drawingWidth, coolBar2_->height());

    // The bars above are placed in pixels, while WorkspaceLayout counts in twips from the lower
    // edge of the menu bar. The input is therefore scaled up and taken less the menu height, and
    // the result is scaled down and moved by the menu height again.
    frmMainState::LayoutInput in{};
    in.innerWidth = width() * tx;
    in.innerHeight = (height() - menuHeight) * ty;
    in.topBarVisible = coolBar1_->isVisibleTo(this);
    in.topBarTop = (coolBar1_->y() - menuHeight) * ty;
    in.topBarHeight = coolBar1_->height() * ty;
    in.leftBarVisible = coolBar2_->isVisibleTo(this);
    in.leftBarLeft = coolBar2_->x() * tx;
    in.leftBarWidth = coolBar2_->width() * tx;
    in.statusVisible = staMain_->isVisibleTo(this);
    in.statusHeight = staMain_->height() * ty;
    in.borderX = tx * platform::systemMetric(platform::SM_CXBORDER);
    in.borderY = ty * platform::systemMetric(platform::SM_CYBORDER);
    const frmMainState::LayoutResult out = frmMainState::WorkspaceLayout(in);
    const QRect was = workspaceWindow_->geometry();
    // A width or height missing from the result means that the present one stays. At 15 twips per
    // pixel a width of 9000 becomes 600 pixels.
    const int32_t w = out.width ? *out.width / tx : was.width();
    const int32_t h = out.height ? *out.height / ty : was.height();
    workspaceWindow_->setGeometry(out.left / tx, out.top / ty + menuHeight, w, h);
  } catch (const std::exception&) {
    // Goes to the trace alone, since a box here could come up again with each step of a resize.
    modDebug::DebugTrace("Exception in ResizeFormContents");
  }
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ResizeFormContents();
}

int32_t frmMain::WindowProc(platform::WindowHandle, uint32_t message, uint32_t, int32_t lParam) {
  switch (message) {
    case platform::WM_GETMINMAXINFO: {
      platform::MinMaxInfo* record = platform::minMaxInfoOf(lParam);
      if (record == nullptr) return 0;
      // The whole record is copied, one field changed and the record written back, so the other
      // limits stay as the system filled them in.
      platform::MinMaxInfo info = *record;
      info.minTrackSize = frmMainState::MinimumTrackSize(platform::twipsPerPixelX(), platform::twipsPerPixelY());
      *record = info;
      return 0;
    }
    case platform::WM_MENUSELECT:
      // The menus explain their highlighted entries through their own signals (frmMainMenus).
      return 0;
    case platform::WM_ACTIVATEAPP:
      modDebug::DebugTrace("WM_ACTIVATEAPP");
      // Refreshes at once on a switch of applications, without waiting for the next timer tick.
      RefreshButtonStates();
      return 0;
    case platform::WM_ENTERSIZEMOVE:
    case platform::WM_EXITSIZEMOVE:
      modDebug::DebugTrace(message == platform::WM_ENTERSIZEMOVE ? "WM_ENTERSIZEMOVE" : "WM_EXITSIZEMOVE");
      try {
        // Runs at the start and at the end of a move or resize. A failure is traced here, so that
        // it does not escape into the native message handling.
        settings_->SaveFormState(*this);
      } catch (const std::exception& error) {
        modDebug::DebugTrace(error.what());
      }
      return 0;
    default: return 0;
  }
}

// Brings menu entries, tool buttons and caption in line with the model, the selection and the
// clipboard. It runs on timer ticks, selection changes, activation and after a copy, so it has to
// be cheap and must not open a box.
void frmMain::RefreshButtonStates() {
  try {
    const bool open = application_.IsModelOpen();
    int32_t count = 0;
    modAutomation::Check(workspace_->get_SelNodeCount(&count));
    if (clipboardChanged_) {
      // Cleared before the clipboard is read, so a change that arrives during the reading raises
      // it again and is not lost. Between changes canPaste_ keeps the last answer, which saves
      // parsing the document on each tick.
      clipboardChanged_ = false;
      const auto designerFormat = static_cast<platform::clipboard::FormatId>(modGlobal::gCF_FGW());
      const bool designerData = designerFormat != 0 && platform::clipboard::available(designerFormat);
      frmMainState::ClipboardDocument document = frmMainState::ClipboardDocument::None;
      if (designerData) {
        if (std::unique_ptr<clsCFDocument> held = modCF::GetClipboardCFDocument())
          document = frmMainState::DocumentKind(held->ObjectName());
      }
      canPaste_ = frmMainState::CanPaste(designerData, document,
                                         platform::clipboard::available(platform::clipboard::kFileList));
    }
    // With no model open Modified() is not asked and the value is false.
    const bool modified = open && application_.Modified();
    const frmMainState::ButtonStates states =
        frmMainState::RefreshStates(open, count, canPaste_, active_, modified, lastModified_);
    if (menus_) menus_->SetEditStates(states);
    // The buttons go by position, as buildMainToolbar lists them: 3 Save, 5 Cut, 6 Copy, 7 Paste,
    // 8 Delete.
    tlbMain_->Buttons()(5).setEnabled(states.toolCut);
    tlbMain_->Buttons()(6).setEnabled(states.toolCopy);
    tlbMain_->Buttons()(8).setEnabled(states.toolDelete);
    tlbMain_->Buttons()(7).setEnabled(states.toolPaste);
    tlbMain_->Buttons()(3).setEnabled(states.toolSave);
    if (states.updateCaption) application_.UpdateCaption();
    // Stored last: if something above throws, the old value stays and the next round compares
    // against it again.
    lastModified_ = modified;
  } catch (const std::exception& error) {
    // Traced and not shown, because a lasting fault would otherwise bring up a box on each timer
    // tick.
    modDebug::DebugTrace(std::string("Exception in RefreshButtonStates:") + error.what());
  }
}

void frmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  const bool active = isActiveWindow();
  // Passes over a notice that changes nothing, so trace and refresh run once for each real switch.
  if (active == active_) return;
  modDebug::DebugTrace(active ? "<Form_Activate>" : "<Form_Deactivate>");
  active_ = active;
  RefreshButtonStates();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on the application object and so sees the events of other windows too. Drags
  // are dealt with first; the tests after this narrow the rest down to key presses in this window.
  if (handleWindowDrag(watched, event)) return true;
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  // A key the focused control leaves goes on to its parents: the window sees it once, first.
  QWidget* first = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : this;
  if (widget != first) return false;
  try {
    // Only Escape means anything to Form_KeyDown, so any other key goes in as 0. The filter then
    // returns false and the focused control still gets its key.
    Form_KeyDown(static_cast<int16_t>(static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape ? platform::VK_ESCAPE : 0));
  } catch (const std::exception& error) {
    showUnknownError(error);
  }
  return false;
}

void frmMain::Form_KeyDown(int16_t keyCode) {
  if (keyCode != platform::VK_ESCAPE) return;
  // EndLinkDrag goes back to the select tool itself, so after a drag the next test finds nothing
  // left to do.
  if (linkDragging_) EndLinkDrag();
  if (CurrentTool() != frmMainState::kSelectPage) SelectTool(frmMainState::kSelectPage);
}

void frmMain::closeEvent(QCloseEvent* event) {
  // A failure ends the close steps but not the close: the window must not become impossible
  // to close.
  bool close = true;
  try {
    close = QueryUnload();
  } catch (const std::exception& error) {
    showUnknownError(error);
  }
  if (!close) {
    event->ignore();
    return;
  }
  event->accept();
  modDebug::DebugTrace("<Form_Unload>");
}

bool frmMain::QueryUnload() {
  modDebug::DebugTrace("<Form_QueryUnload>");
  // An open label edit is ended while the model is still there, since a rename goes to the model
  // through gvWorkspace_AfterNodeLabelEdit.
  method(workspace_, kEndNodeLabelEdit);
  // The one place where closing can be refused. It comes before anything is taken down, so after a
  // refusal the window works on as before.
  if (application_.IsModelOpen() && !application_.FileClose(true)) return false;
  settings_->SaveMRUList(application_.RecentFiles());
  modFileSystem::DeleteTempFiles();
  // Finds a form by its object name; one that was never loaded counts as hidden. It has to be
  // asked before the loop further down hides the forms.
  auto shown = [](const char* name) {
    for (int32_t i = 0; i < Forms::Count(); ++i) {
      QWidget* form = Forms::Item(i);
      if (form != nullptr && form->objectName() == QLatin1String(name)) return form->isVisible();
    }
    return false;
  };
  settings_->DynamoManagerIsVisible(shown("frmDynamoManager"));
  settings_->ScriptManagerIsVisible(shown("frmScriptManager"));
  // Messages, clipboard notices and timer ticks are cut off before the forms go, so none of them
  // runs in a half-closed window. The members are emptied as well, which tells the destructor that
  // nothing is left to do for them.
  if (subclassing_) {
    for (uint32_t message : frmMainState::SubclassedMessages()) subclassing_->client.detach(hWnd(), message);
  }
  subclassing_.reset();
  if (m_ClipboardViewer) m_ClipboardViewer->StopClipboardChangeNotification();
  m_ClipboardViewer.reset();
  if (buttonStateTimer_ != nullptr) {
    int32_t stop = 0;
    // The timer is stopped first, then the sink is disconnected while the timer is still
    // referenced. The sink itself is released later, by the destructor.
    static_cast<clsTimer*>(buttonStateTimer_)->put_Interval(&stop);
    if (auto point = connectionPoint(buttonStateTimer_, DIID_clsTimerEvents)) point->Unadvise(timerCookie_);
    buttonStateTimer_->Release();
    buttonStateTimer_ = nullptr;
  }
  // Before hide(), so what is saved is the state of the visible window.
  settings_->SaveFormState(*this);
  IComDlg& help = modGlobal::gComDlg();
  modAutomation::Check(help.put_hWnd(hWnd()));
  VARIANT_BOOL quit = VARIANT_FALSE;
  // HELP_QUIT tells the help program that this application no longer needs it. The call works with
  // the window handle set just before, so it comes while the window still exists.
  modAutomation::Check(help.ShowHelp(static_cast<int32_t>(platform::helpcommand::HELP_QUIT), 0, nullptr, &quit));
  for (int32_t i = 0; i < Forms::Count(); ++i) {
    QWidget* form = Forms::Item(i);
    if (form != nullptr && form != this) form->hide();
  }
  hide();
  // Counts down, so that a form leaving the list does not shift those still to be visited. Index 0
  // is not visited, nor is this window unloaded here.
  for (int32_t i = Forms::Count() - 1; i >= 1; --i) {
    QWidget* form = Forms::Item(i);
    if (form != nullptr && form != this) Forms::Unload(*form);
  }
  return true;
}

// ---- drawing tools

int16_t frmMain::CurrentTool() {
  // The pressed button is the only record of the chosen tool. The buttons count from 1 and the
  // vector from 0, so button 4 becomes element 3.
  std::vector<bool> pressed;
  for (int32_t i = 1; i <= tlbDrawing_->Buttons().Count(); ++i) {
    pressed.push_back(tlbDrawing_->Buttons()(i).Value() == tbrPressed);
  }
  return frmMainState::CurrentTool(pressed);
}

void frmMain::setStatusText(const std::string& text) {
  Panel& panel = staMain_->Panels()(1);
  // Compared first, because each mouse move with the link tool comes through here, and setting the
  // same text again would be wasted work.
  if (panel.Text() != text) panel.setText(text);
}

void frmMain::setPointer(Pointer pointer) {
  int index = -1;
  switch (pointer) {
    case Pointer::Default: put(workspace_, kMousePointer, i4(platform::mousepointer::kDefault)); return;
    case Pointer::NoDrop: put(workspace_, kMousePointer, i4(platform::mousepointer::kNoDrop)); return;
    case Pointer::Pan: index = 0; break;
    case Pointer::Grab: index = 1; break;
    case Pointer::Insert: index = 2; break;
    case Pointer::Link: index = 3; break;
    case Pointer::SelfLink: index = 4; break;
  }
  // The picture goes in before the pointer is switched to custom; the other way round the previous
  // picture could show for a moment.
  putRef(workspace_, kMouseIcon, cursors_[index].get());
  put(workspace_, kMousePointer, i4(platform::mousepointer::kCustom));
}

void frmMain::SelectTool(int16_t index) {
  // Runs even if the index turns out to name no tool; in that case nothing else changes.
  method(workspace_, kEndNodeLabelEdit);
  const auto settings = frmMainState::ToolChoice(index);
  if (!settings) return;
  for (int32_t i = 1; i <= tlbDrawing_->Buttons().Count(); ++i) {
    // The buttons are independent check buttons, so the others have to be raised by hand to leave
    // just one pressed. A click on the tool already chosen is pressed in again here and does not
    // leave the bar without a tool.
    tlbDrawing_->Buttons()(i).setValue(i == index ? tbrPressed : tbrUnpressed);
  }
  put(workspace_, kAllowNodeDrag, boolean(settings->allowNodeDrag));
  put(workspace_, kAllowNodeLabelEdit, boolean(settings->allowNodeLabelEdit));
  put(workspace_, kHideNodeSelection, boolean(settings->hideNodeSelection));
  put(workspace_, kAllowSelection, boolean(settings->allowSelection));
  setPointer(settings->pointer);
  // Back at the select tool no link is being made, so the remembered starting page goes. A caller
  // that still needs it has to use it before this call.
  if (index == frmMainState::kSelectPage) sourcePage_.clear();
  setStatusText(settings->statusId == 0 ? std::string() : modResources::LoadResString(settings->statusId));
}

frmMainState::ModelPages frmMain::modelPages() {
  frmMainState::ModelPages pages;
  ComPtr<IFAModel> model = application_.Model();
  // Without a model both names stay empty.
  if (!model) return pages;
  pages.exitPage = modAutomation::ReadText(model.get(), &IFAModel::get_ExitPage);
  pages.errorPage = modAutomation::ReadText(model.get(), &IFAModel::get_ErrorPage);
  return pages;
}

bool frmMain::linkExists(const std::string& from, const std::string& to) {
  ComPtr<IFAModel> model = application_.Model();
  if (!model) return false;
  ComPtr<IFALinkCollection> links;
  modAutomation::Check(model->get_Links(links.put()));
  BSTR a = platform::toBstr(from);
  BSTR b = platform::toBstr(to);
  ComPtr<IFALink> link;
  const HRESULT hr = links->Item(a, b, link.put());
  SysFreeString(a);
  SysFreeString(b);
  // A failed lookup is taken to mean that there is no such link, and nothing is thrown. Any other
  // failure of Item therefore reads as no link as well.
  return SUCCEEDED(hr) && link;
}

ComPtr<GraphNode> frmMain::nodeAt(float x, float y) {
  VARIANT hit = call(workspace_, kNodeHitTest, DISPATCH_METHOD, {r4(x), r4(y)});
  ComPtr<GraphNode> node;
  if (hit.vt == VT_DISPATCH && hit.pdispVal != nullptr) {
    // QueryInterface takes a reference of its own, so hit can be cleared while node stays valid.
    // Over empty ground the result holds no object and node stays null.
    hit.pdispVal->QueryInterface(IID_GraphNode, reinterpret_cast<void**>(node.put()));
  }
  VariantClear(&hit);
  return node;
}

// Begins a link drag from the given page and sets up what EndLinkDrag takes down again. If
// CanStartLink refuses the page, it returns before anything has changed and linkDragging_ stays
// false.
void frmMain::StartClipCursor(GraphNode* node) {
  const std::string key = nodeKey(node);
  if (!frmMainState::CanStartLink(key, modelPages())) return;
  const platform::WindowHandle window = platform::windowHandle(workspaceWindow_);
  clipRect_ = platform::clientRect(window);
  // The clip works in screen coordinates, while clientRect counts from the control's own corner.
  // If clipping fails this is traced and the drag goes on with a free pointer.
  modUtility::ClientRectToScreen(window, clipRect_);
  if (!platform::clipCursor(&clipRect_)) modDebug::DebugTrace("StartClipCursor Failed!");
  // The control is brought up to date once and then kept from redrawing while the line lies over
  // its window. EndLinkDrag turns redrawing on again.
  method(workspace_, kRefresh);
  put(workspace_, kRedraw, boolean(false));
  float left = 0;
  float top = 0;
  int32_t width = 0;
  int32_t height = 0;
  modAutomation::Check(node->get_Left(&left));
  modAutomation::Check(node->get_Top(&top));
  modAutomation::Check(node->get_Width(&width));
  modAutomation::Check(node->get_Height(&height));
  // Half the width is taken in whole pixels: left 100 and width 33 give 100 + 16 = 116.
  const platform::Point centre{rounded(left + static_cast<float>(width / 2)), rounded(top + static_cast<float>(height / 2))};
  line_ = std::make_unique<clsLine>();
  line_->sethWnd(window);
  // Both ends start at the page's centre, so the line has no length until gvWorkspace_MouseMove
  // moves its second point.
  line_->Init(centre, centre);
  line_->setVisible(true);
  // Set once the clip and the line are in place. Mouse move, mouse up, Escape and the destructor
  // all go by this flag.
  linkDragging_ = true;
  sourcePage_ = key;
}

// Ends a link drag after a drop and on Escape alike. It empties both page names, so
// gvWorkspace_MouseUp has to make its link before it calls this.
void frmMain::EndLinkDrag() {
  setStatusText({});
  platform::clipCursor(nullptr);
  SelectTool(frmMainState::kSelectPage);
  sourcePage_.clear();
  targetPage_.clear();
  // The line goes before redrawing is switched on, so that the refresh at the end paints the graph
  // without it.
  if (line_) line_->setVisible(false);
  line_.reset();
  linkDragging_ = false;
  put(workspace_, kMousePointer, i4(platform::mousepointer::kDefault));
  put(workspace_, kRedraw, boolean(true));
  method(workspace_, kRefresh);
}

// ---- the workspace's events

void frmMain::gvWorkspace_Event(int position, DISPPARAMS* params) {
  // The arguments arrive last first: of the four mouse arguments args[3] is the button and args[0]
  // is y. Each case checks the count before it uses an index, and an event with another count is
  // ignored.
  const VARIANT* args = params->rgvarg;
  const uint32_t count = params->cArgs;
  try {
    switch (position) {
      case MouseDown:
      case MouseMove:
      case MouseUp: {
        if (count != 4) return;
        const int16_t button = *args[3].piVal;
        const int16_t shift = *args[2].piVal;
        const float x = *args[1].pfltVal;
        const float y = *args[0].pfltVal;
        if (position == MouseDown) gvWorkspace_MouseDown(button, shift, x, y);
        else if (position == MouseMove) gvWorkspace_MouseMove(button, shift, x, y);
        else gvWorkspace_MouseUp(button, shift, x, y);
        return;
      }
      case DblClick: gvWorkspace_DblClick(); return;
      case AfterNodeLabelEdit: {
        if (count != 3) return;
        const std::string oldLabel = platform::fromBstr(args[2].bstrVal);
        // The old label comes by value, the new one and the cancel flag by reference. The handler
        // answers the control by writing to the flag.
        const std::string newLabel = platform::fromBstr(*args[1].pbstrVal);
        gvWorkspace_AfterNodeLabelEdit(oldLabel, newLabel, *args[0].pboolVal);
        return;
      }
      case NodeMoved: {
        if (count != 1 || *args[0].ppdispVal == nullptr) return;
        ComPtr<GraphNode> node;
        // QueryInterface takes a reference for the time of the call, so the node cannot go away
        // while the model is being updated.
        modAutomation::Check((*args[0].ppdispVal)->QueryInterface(IID_GraphNode, reinterpret_cast<void**>(node.put())));
        gvWorkspace_NodeMoved(node.get());
        return;
      }
      case KeyDown:
        if (count != 2) return;
        gvWorkspace_KeyDown(*args[1].piVal, *args[0].piVal);
        return;
      case SelChange: RefreshButtonStates(); return;
      case OLEStartDrag:
        if (count != 2 || *args[1].ppdispVal == nullptr) return;
        gvWorkspace_OLEStartDrag(*static_cast<DataObject*>(*args[1].ppdispVal), *args[0].plVal);
        return;
      case OLESetData:
        if (count != 2 || *args[1].ppdispVal == nullptr) return;
        gvWorkspace_OLESetData(*static_cast<DataObject*>(*args[1].ppdispVal), *args[0].piVal);
        return;
      case OLEGiveFeedback: return;
      case OLECompleteDrag:
        // Pages dragged out stay in the graph, whatever the target did.
        workspaceDrag_ = false;
        return;
      case OLEDragDrop:
        if (count != 6 || *args[5].ppdispVal == nullptr) return;
        // args[5] is the data, args[4] the effect and args[1] and args[0] are x and y; the two in
        // between are not used. The effect is passed by reference, so what the handler stores
        // there is the answer to the drag.
        gvWorkspace_OLEDragDrop(*static_cast<DataObject*>(*args[5].ppdispVal), *args[4].plVal, *args[1].pfltVal,
                                *args[0].pfltVal);
        return;
      case OLEDragOver:
        if (count != 7 || *args[6].ppdispVal == nullptr) return;
        gvWorkspace_OLEDragOver(*static_cast<DataObject*>(*args[6].ppdispVal), *args[5].plVal);
        return;
      default: return;
    }
  } catch (const std::exception& error) {
    // Failures of the handlers end here in a box, so that no standard exception leaves through the
    // control's COM call.
    showUnknownError(error);
  }
}

void frmMain::gvWorkspace_MouseDown(int16_t button, int16_t, float x, float y) {
  targetPage_.clear();
  // Kept for each button and tool, because paste() gives this point to PastePoint.
  lastMouseDown_ = {rounded(x), rounded(y)};
  ComPtr<GraphNode> node = nodeAt(x, y);
  if (button != 1) return;
  switch (CurrentTool()) {
    case frmMainState::kPan:
      setPointer(Pointer::Grab);
      panAnchor_ = lastMouseDown_;
      return;
    case frmMainState::kInsertPage: {
      const platform::Point at =
          frmMainState::InsertPosition(lastMouseDown_, imlModel_->ImageWidth(), imlModel_->ImageHeight());
      ComPtr<IFAPage> page = application_.AddPage({}, {}, at.x, at.y, true);
      // The tool is changed before the rename starts, because SelectTool ends any label edit; in
      // the other order the new page's edit would close at once. If AddPage gives back no page,
      // there is nothing to rename.
      SelectTool(frmMainState::kSelectPage);
      if (page) method(workspace_, kStartNodeLabelEdit);
      return;
    }
    case frmMainState::kCreateLink:
      if (node) StartClipCursor(node.get());
      return;
    default: return;
  }
}

void frmMain::gvWorkspace_MouseMove(int16_t button, int16_t, float x, float y) {
  switch (CurrentTool()) {
    case frmMainState::kPan: {
      if (!modUtility::IsLeftButton(button)) return;
      const platform::Point now{rounded(x), rounded(y)};
      // Scrolls by the distance since the last move: from x = 100 to x = 90 that is 10. The anchor
      // then moves along, or the same distance would be scrolled again with the next move.
      method(workspace_, kScrollBy, {i4(panAnchor_.x - now.x), i4(panAnchor_.y - now.y)});
      panAnchor_ = now;
      return;
    }
    case frmMainState::kCreateLink: {
      ComPtr<GraphNode> node = nodeAt(x, y);
      const std::string key = node ? nodeKey(node.get()) : std::string();
      const frmMainState::ModelPages pages = modelPages();
      frmMainState::Hover hover;
      if (linkDragging_) {
        // gvWorkspace_MouseUp takes the target from here and does not test again, so an empty key
        // at release means that the pointer was over no page.
        targetPage_ = key;
        if (line_) line_->setPt2({rounded(x), rounded(y)});
        // The lookup in the model is skipped over empty ground, where there is no second page to
        // look for.
        hover = frmMainState::HoverDuringDrag(sourcePage_, key, !key.empty() && linkExists(sourcePage_, key), pages);
      } else {
        hover = frmMainState::HoverWithoutDrag(key, pages);
      }
      setStatusText(hover.status);
      // No pointer in the answer means that the present one stays.
      if (hover.pointer) setPointer(*hover.pointer);
      return;
    }
    default: return;
  }
}

void frmMain::gvWorkspace_MouseUp(int16_t button, int16_t, float x, float y) {
  // During a link drag the release of any button counts as the drop. The link is made first, since
  // EndLinkDrag forgets both pages.
  if (linkDragging_) {
    if (frmMainState::DropMakesLink(targetPage_, linkExists(sourcePage_, targetPage_), modelPages())) {
      application_.AddLink(sourcePage_, targetPage_, {}, false);
    }
    EndLinkDrag();
    return;
  }
  ComPtr<GraphNode> node = nodeAt(x, y);
  const int16_t tool = CurrentTool();
  if (button == 2) {
    const frmMainState::PopUp menu = frmMainState::RightClickMenu(tool, node.get() != nullptr, application_.IsModelOpen());
    // The hook takes screen coordinates, which QCursor::pos() gives already; x and y count from
    // the control's corner.
    if (menu != frmMainState::PopUp::None && PopUpMenu) PopUpMenu(menu, QCursor::pos());
    return;
  }
  // Puts the open hand back after gvWorkspace_MouseDown had changed it to the grabbing one.
  if (tool == frmMainState::kPan) setPointer(Pointer::Pan);
}

void frmMain::gvWorkspace_DblClick() {
  platform::Point point;
  // The event brings no position, so it is taken from where the pointer stands now.
  modUtility::GetClientCursorPos(platform::windowHandle(workspaceWindow_), point);
  switch (CurrentTool()) {
    case frmMainState::kSelectPage: {
      ComPtr<GraphNode> node = nodeAt(static_cast<float>(point.x), static_cast<float>(point.y));
      if (!node) return;
      VARIANT_BOOL selected = VARIANT_FALSE;
      modAutomation::Check(node->get_Selected(&selected));
      // A page that is not selected is passed over, because the name used below comes from the
      // selection and not from the node under the pointer.
      if (selected == VARIANT_FALSE) return;
      const std::string page = application_.SelectedPageName();
      if (!page.empty()) DesignerEditors().PagePropertiesDisplay(this, page);
      return;
    }
    case frmMainState::kPan:
      // With the pan tool, a quick second press arrives as a double click. It is passed on as a
      // plain press, or that second grab would not set a new anchor.
      gvWorkspace_MouseDown(modUtility::IsLeftButtonDown() ? 1 : 0, modUtility::IsShiftKeyDown() ? 1 : 0,
                            static_cast<float>(point.x), static_cast<float>(point.y));
      return;
    default: return;
  }
}

void frmMain::gvWorkspace_AfterNodeLabelEdit(const std::string& oldLabel, const std::string& newLabel,
                                            VARIANT_BOOL& cancel) {
  // A change already cancelled needs no check and no message.
  if (cancel != VARIANT_FALSE) return;
  const bool acceptable = frmMainState::AcceptablePageName(newLabel, [](const std::string& name) {
    BSTR text = platform::toBstr(name);
    VARIANT_BOOL valid = VARIANT_FALSE;
    const HRESULT hr = modGlobal::gUtility().IsValidFileName(text, &valid);
    SysFreeString(text);
    // Thrown after the string is freed. It passes through AcceptablePageName up to
    // gvWorkspace_Event, which shows it.
    modAutomation::Check(hr);
    return valid != VARIANT_FALSE;
  });
  if (acceptable) {
    // When RenamePage refuses, cancel tells the control not to take the new label, so graph and
    // model keep the same name.
    cancel = application_.RenamePage(oldLabel, newLabel, true) ? VARIANT_FALSE : VARIANT_TRUE;
    return;
  }
  cancel = VARIANT_TRUE;
  tell(hWnd(), kNotAValidPageName, newLabel, kRenameFailed, platform::msgbox::MB_ICONERROR);
}

void frmMain::gvWorkspace_NodeMoved(GraphNode* node) {
  // The model keeps the page positions, so a node dragged in the graph has to be written back. The
  // node's key is the name under which the page is looked up.
  ComPtr<IFAModel> model = application_.Model();
  if (!model) return;
  ComPtr<IFAPageCollection> pages;
  modAutomation::Check(model->get_Pages(pages.put()));
  BSTR key = platform::toBstr(nodeKey(node));
  ComPtr<IFAPage> page;
  const HRESULT hr = pages->Item(key, page.put());
  SysFreeString(key);
  // Here, unlike in linkExists, a failed lookup is an error: a node without its page in the model
  // throws.
  modAutomation::Check(hr);
  int32_t x = 0;
  int32_t y = 0;
  modAutomation::Check(node->get_x(&x));
  modAutomation::Check(node->get_y(&y));
  modAutomation::Check(page->put_Left(x));
  modAutomation::Check(page->put_Top(y));
}

void frmMain::gvWorkspace_KeyDown(int16_t keyCode, int16_t shift) {
  if (frmMainState::DeletesPages(keyCode, shift)) EditDelete();
}

// ---- drag and drop

void frmMain::gvWorkspace_OLEStartDrag(DataObject& data, int32_t& allowedEffects) {
  // Tells the drag-over and drop rules that the pages come from this very workspace.
  // OLECompleteDrag takes it back.
  workspaceDrag_ = true;
  try {
    modAutomation::Check(data.Clear());
    // Promised now, made when asked.
    for (int16_t format : {modGlobal::gCF_FGW(), clsCustomClipboard::CF_TEXT, clsCustomClipboard::CF_HDROP}) {
      if (format != 0) modAutomation::Check(data.SetData(noValue(), i2(format)));
    }
    allowedEffects = frmMainState::kWorkspaceDragEffects;
  } catch (const std::exception& error) {
    modDebug::DebugTrace(std::string("Exception in gvWorkspace_OLEStartDrag: ") + error.what());
    // With no effect allowed, no target can take the pages.
    allowedEffects = frmMainState::kEffectNone;
  }
}

// Delivers a format that gvWorkspace_OLEStartDrag has promised. The data is made from the
// selection as it is at the moment of asking.
void frmMain::gvWorkspace_OLESetData(DataObject& data, int16_t format) {
  try {
    const int16_t own = modGlobal::gCF_FGW();
    if (own != 0 && format == own) {
      setBytes(data, format, modCF::PagesClipboardData(application_.SelectedPageNames(), own));
    } else if (format == clsCustomClipboard::CF_TEXT) {
      // The same UTF-8 text as a copy puts on the clipboard.
      const std::vector<uint8_t> text = modCF::PagesClipboardData(application_.SelectedPageNames(), format);
      setText(data, format, std::string(text.begin(), text.end()));
    } else if (format == clsCustomClipboard::CF_HDROP) {
      ComPtr<IFAModel> model = application_.Model();
      if (!model) return;
      ComPtr<IFAPageCollection> pages;
      modAutomation::Check(model->get_Pages(pages.put()));
      const std::string folder = modUtility::AddBackslash(application_.ModelFolder());
      std::string files;
      for (const std::string& name : application_.SelectedPageNames()) {
        BSTR key = platform::toBstr(name);
        ComPtr<IFAPage> page;
        const HRESULT hr = pages->Item(key, page.put());
        SysFreeString(key);
        modAutomation::Check(hr);
        if (!page) continue;
        // One line feed goes between two paths and none after the last, so a single page gives
        // just its path.
        files += (files.empty() ? "" : "\n") + folder + modAutomation::ReadText(page.get(), &IFAPage::get_HtmlFile);
      }
      setText(data, format, files);
    }
  } catch (const std::exception& error) {
    modDebug::DebugTrace(std::string("Exception in gvWorkspace_OLESetData: ") + error.what());
  }
}

void frmMain::gvWorkspace_OLEDragOver(DataObject& data, int32_t& effect) {
  effect = frmMainState::kEffectNone;
  try {
    // The document is parsed here because its kind decides the effect. This runs again and again
    // while the pointer moves, so a failure goes to the trace and means that nothing is accepted.
    effect = frmMainState::WorkspaceDragOverEffect(dragDataOf(data, true), workspaceDrag_);
  } catch (const std::exception& error) {
    effect = frmMainState::kEffectNone;
    modDebug::DebugTrace(std::string("Exception in gvWorkspace_OLEDragOver: ") + error.what());
  }
}

void frmMain::gvWorkspace_OLEDragDrop(DataObject& data, int32_t& effect, float x, float y) {
  clsWaitCursor wait;
  try {
    const platform::Point at{rounded(x), rounded(y)};
    const frmMainState::WorkspaceDrop drop = frmMainState::WorkspaceDropRule(dragDataOf(data, false), workspaceDrag_);
    switch (drop.action) {
      case frmMainState::WorkspaceDrop::Action::OpenModel: application_.FileOpen(drop.modelFile); break;
      case frmMainState::WorkspaceDrop::Action::Import: importDroppedFiles(drop.imports, at); break;
      default: break;
    }
    // If the rule names no effect, the one that came in stays as it was.
    if (drop.effect) effect = *drop.effect;
  } catch (const std::exception& error) {
    effect = frmMainState::kEffectNone;
    modDebug::DebugTrace(std::string("Exception in gvWorkspace_OLEDragDrop: ") + error.what());
  }
}

void frmMain::importDroppedFiles(const std::vector<std::string>& files, platform::Point at) {
  application_.DeselectAllPages();
  method(workspace_, kRefresh);
  for (size_t i = 0; i < files.size(); ++i) {
    const platform::Point point = frmMainState::NthPagePoint(at, static_cast<int32_t>(i));
    // The answer is not needed: a dropped file stays where it is, while pasteFileList may delete a
    // cut one.
    application_.ImportHtmlPage(files[i], point.x, point.y);
  }
}

void frmMain::HandleOLEDragOver(const QMimeData& data, int32_t& effect) {
  effect = frmMainState::WindowDragOverEffect(filesOf(data));
}

void frmMain::HandleOLEDragDrop(const QMimeData& data, int32_t& effect) {
  // The effect stays none even when a model is opened. handleWindowDrag then reports to the source
  // that there is nothing to do, so the source does not remove the file as if it had been moved.
  effect = frmMainState::kEffectNone;
  if (const std::optional<std::string> model = frmMainState::WindowDropModelFile(filesOf(data))) application_.FileOpen(*model);
}

bool frmMain::handleWindowDrag(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  // The filter sees drags over all widgets, so those over other parts have to pass untouched. The
  // workspace is not listed because its drags come as events of the control.
  if (watched != this && watched != coolBar1_ && watched != coolBar2_ && watched != staMain_ && watched != tlbMain_)
    return false;
  // The enter and move events derive from QDropEvent, so one cast serves all three types.
  auto* drag = static_cast<QDropEvent*>(event);
  int32_t effect = frmMainState::kEffectNone;
  if (drag->mimeData() != nullptr) {
    try {
      if (type == QEvent::Drop) HandleOLEDragDrop(*drag->mimeData(), effect);
      else HandleOLEDragOver(*drag->mimeData(), effect);
    } catch (const std::exception& error) {
      effect = frmMainState::kEffectNone;
      modDebug::DebugTrace(std::string("Exception in HandleOLEDragDrop: ") + error.what());
    }
  }
  if (effect != frmMainState::kEffectNone) {
    // Answers with a copy whatever the source proposes, so that a move does not make it delete its
    // file.
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
  } else if (type == QEvent::Drop) {
    // Taken (a model file was opened, or nothing is taken here), and nothing for the source to do.
    drag->setDropAction(Qt::IgnoreAction);
    drag->accept();
  } else {
    drag->ignore();
  }
  return true;
}

// ---- the Edit commands

void frmMain::EditCut() {
  try {
    // Only what is safely on the clipboard goes.
    if (copySelection()) deleteSelection();
  } catch (const std::exception& error) {
    showUnknownError(error);
  }
}

void frmMain::EditCopy() {
  try {
    copySelection();
  } catch (const std::exception& error) {
    showUnknownError(error);
  }
}

void frmMain::EditDelete() {
  try {
    deleteSelection();
  } catch (const std::exception& error) {
    showUnknownError(error);
  }
}

void frmMain::EditPaste(bool atFixedPoint) {
  try {
    paste(atFixedPoint);
  } catch (const std::exception& error) {
    showUnknownError(error);
  }
}

bool frmMain::copySelection() {
  int32_t selected = 0;
  modAutomation::Check(workspace_->get_SelNodeCount(&selected));
  bool copied = false;
  // Zero also takes this branch. With no page selected it returns false, and EditCut then deletes
  // nothing.
  if (selected < 2) {
    ComPtr<IFAPage> page = application_.SelectedPage();
    if (!page) return false;
    copied = modCF::CopyPageToClipboard(*page.get(), frmMainState::kEffectCopy);
  } else {
    copied = modCF::CopyPagesToClipboard(application_.SelectedPageNames(), frmMainState::kEffectCopy);
  }
  // Raised by hand so that Paste follows at once, without waiting for the clipboard notice. It
  // comes before the failure test, since a copy that failed may still have changed the clipboard.
  clipboardChanged_ = true;
  RefreshButtonStates();
  if (!copied)
    throw RaisedError(static_cast<int32_t>(0x80040000u), "frmMain", "The selected pages could not be put on the clipboard.");
  return true;
}

void frmMain::deleteSelection() {
  int32_t selected = 0;
  modAutomation::Check(workspace_->get_SelNodeCount(&selected));
  // With nothing selected the application is not called at all, so the Delete key is harmless in
  // an empty workspace.
  if (selected > 0) application_.DeletePages(application_.SelectedPageNames(), true);
}

void frmMain::paste(bool atFixedPoint) {
  application_.DeselectAllPages();
  const platform::Point at = frmMainState::PastePoint(atFixedPoint, lastMouseDown_);
  clsCustomClipboard& clipboard = modGlobal::gClipboard();
  const int16_t own = modGlobal::gCF_FGW();
  // The designer's own format wins over a file list. The return at the end of this block keeps a
  // clipboard that holds both from being pasted twice, and a document of another kind pastes
  // nothing.
  if (own != 0 && clipboard.IsDataAvailableForFormat(own)) {
    std::unique_ptr<clsCFDocument> document = modCF::GetClipboardCFDocument();
    if (!document) return;
    const std::string object = document->ObjectName();
    if (object == "PAGE") modCF::PastePage(document.get(), at.x, at.y);
    else if (object == "PAGES") modCF::PastePages(document.get(), at.x, at.y);
    return;
  }
  if (clipboard.IsDataAvailableForFormat(clsCustomClipboard::CF_HDROP)) pasteFileList(at);
}

void frmMain::pasteFileList(platform::Point at) {
  clsCustomClipboard& clipboard = modGlobal::gClipboard();
  std::vector<std::string> files;
  int32_t count = 0;
  int32_t effect = frmMainState::kEffectNone;
  // Held only while read: the imports below may ask the user.
  clipboard.ClipboardOpen(hWnd());
  try {
    // The drop effect is asked for only when the list could be read. A clipboard without one
    // counts as none.
    if (clipboard.GetFileList(files, count) && !clipboard.GetPreferredDropEffect(effect))
      effect = frmMainState::kEffectNone;
  } catch (...) {
    // An open clipboard is closed to other programs, so it has to be given back on failure too.
    clipboard.ClipboardClose();
    throw;
  }
  clipboard.ClipboardClose();
  // Counts the files that reach the import, so a skipped one leaves no gap: if the second of three
  // is missing, the third gets point 1.
  int32_t placed = 0;
  for (const std::string& file : files) {
    if (!modFileSystem::FileExists(file)) {
      tell(hWnd(), kFileDoesNotExist, file, kWarning, platform::msgbox::MB_ICONWARNING);
      continue;
    }
    // A model file is no page; a cut one must not be deleted as if it had become one.
    if (frmMainState::IsModelFile(file)) continue;
    const platform::Point point = frmMainState::NthPagePoint(at, placed++);
    const bool copied = application_.ImportHtmlPage(file, point.x, point.y);
    // The page files are listed anew after each import, so the page just made is among them. A
    // pasted file that now serves as a page of the model can thus be told from one that was only
    // the source.
    if (!frmMainState::DeletesPastedSource(effect, copied, canonical(file), pageFilePaths())) continue;
    std::error_code error;
    // With an error code remove does not throw, so one file that cannot be deleted does not stop
    // the rest.
    if (!std::filesystem::remove(file, error))
      modDebug::DebugTrace("The pasted file [" + file + "] stays: " + error.message());
  }
}

std::vector<std::string> frmMain::pageFilePaths() {
  std::vector<std::string> paths;
  ComPtr<IFAModel> model = application_.Model();
  if (!model) return paths;
  ComPtr<IFAPageCollection> pages;
  modAutomation::Check(model->get_Pages(pages.put()));
  const std::string folder = modUtility::AddBackslash(application_.ModelFolder());
  modAutomation::ForEachItem<IFAPage>(pages.get(), IID_IFAPage, [&](IFAPage* page) {
    // Brought to the same form as the path in pasteFileList, so that two spellings of one file
    // compare as equal.
    paths.push_back(canonical(folder + modAutomation::ReadText(page, &IFAPage::get_HtmlFile)));
  });
  return paths;
}
