// ComDlg: the common dialogs and the help engine as one property bag. The dialogs themselves are
// the process's dialog backend (Qt in the designer, scripted in tests).
#include <array>
#include <cstdint>
#include <stdexcept>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FGAUTOUTILITYLib.h"
#include "UtilityObjects.h"
#include "centerWindow.h"
#include "platform/com/automationguard.h"
#include "platform/com/automationobject.h"
#include "platform/com/font.h"
#include "platform/dialogs.h"
#include "platform/help.h"
#include "platform/window.h"

namespace {

namespace dlg = platform::dialogs;
using platform::fromBstr;

// These bits are OR-ed into the client's flags on the way to a dialog. Each belongs to the flag
// set of one Win32 common dialog (file, colour, font), so the hook bit has a different value in
// each and they cannot be swapped.
constexpr uint32_t OFN_ENABLEHOOK = 0x20;
constexpr uint32_t CC_ENABLEHOOK = 0x10;
constexpr uint32_t CF_ENABLEHOOK = 0x8;
constexpr uint32_t CF_INITTOLOGFONTSTRUCT = 0x40;
// Counted in bytes of the 8-bit path, without the three dots that follow a shortened one.
constexpr size_t kStatusPathLength = 40;

// The custom colours of the colour dialog, kept for the process.
std::array<uint32_t, 16> customColors{};

// multiply, then divide to the nearest integer
int32_t mulDiv(int64_t value, int64_t numerator, int64_t denominator) {
  // The product is formed in 64 bits, so two 32-bit factors cannot overflow it.
  const int64_t product = value * numerator;
  const int64_t half = denominator / 2;
  // Half the divisor is added with the sign of the product, because integer division drops the
  // fraction towards zero. With 10 * 96 / 72, 960 + 36 = 996 gives 13; with -10 it is -996 and
  // gives -13. The divisor has to be positive.
  return static_cast<int32_t>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// Gives the init hooks below one short way to set the title on a dialog window that exists
// already.
void setCaption(dlg::WindowHandle dialog, const std::string& title) { setWindowCaption(dialog, title); }

// The properties are plain fields. A show method copies the ones it needs into a request, passes
// it to the backend through show(), and writes an accepted answer back into the fields, where the
// getters find it. Methods that handle text or the font mostly run inside guarded(), which turns
// their outcome into an HRESULT.
class CComDlg : public platform::ObjectRoot<platform::SingleThreaded>,
                public IComDlg,
                public platform::SupportErrorInfoImpl<IID_IComDlg> {
 public:
  static constexpr bool allowsAggregation = true;

  // Gives each new object a font of its own, so ShowFont works without a prior putref_Font. The
  // result of the font creation is the result of the construction.
  HRESULT finalConstruct() override {
    const std::u16string face = u"MS Sans Serif";
    FONTDESC description{sizeof(FONTDESC), face.c_str(), CY{}, 400, 1, 0, 0, 0};
    // CY counts in units of 1/10000, so 120000 stands for 12 points.
    description.cySize.int64 = 120000;
    return OleCreateFontIndirect(&description, IID_IFont, reinterpret_cast<void**>(&font_));
  }
  // Drops the one reference font_ holds; the null afterwards keeps a repeated call from releasing
  // it twice.
  void finalRelease() override {
    if (font_ != nullptr) font_->Release();
    font_ = nullptr;
  }
  // The result is a void*, so each cast must name the exact base: the bases lie at different
  // addresses. IUnknown goes through IComDlg each time, since COM identity demands the same
  // IUnknown pointer on every query.
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IComDlg) return static_cast<IComDlg*>(this);
    if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    return nullptr;
  }

  HRESULT ShowColor(VARIANT_BOOL* pRet) override {
    if (pRet == nullptr) return E_POINTER;
    *pRet = VARIANT_FALSE;
    dlg::ColorRequest request;
    request.owner = hWnd_;
    // The hook bit goes into the request only; flags_ keeps what the client set.
    request.flags = flags_ | CC_ENABLEHOOK;
    request.title = title_;
    request.color = color_;
    // Passed by address, so custom colours the backend stores there show up in the next colour
    // dialog, even one opened from another ComDlg object.
    request.customColors = &customColors;
    request.onInit = captionHook();
    const dlg::ColorAnswer answer = show([&](dlg::DialogBackend& b) { return b.chooseColor(request); });
    if (answer.accepted) {
      color_ = answer.color;
      *pRet = VARIANT_TRUE;
    }
    return S_OK;
  }
  HRESULT ShowOpen(VARIANT_BOOL* pRet) override { return showFile(pRet, false); }
  HRESULT ShowSave(VARIANT_BOOL* pRet) override { return showFile(pRet, true); }
  HRESULT ShowFont(VARIANT_BOOL* pRet) override {
    if (pRet == nullptr) return E_POINTER;
    *pRet = VARIANT_FALSE;
    return guarded([&] {
      // The window is needed for more than ownership here: its pixel density converts the font's
      // points into pixels. Hence the check, which the other dialogs do without.
      if (!platform::isWindow(hWnd_)) return report("hWnd is not a valid window handle");
      const int32_t pixelsPerInch = windowPixelsPerInch(hWnd_);
      if (pixelsPerInch <= 0) return report("Could not retrieve hDC handle for hWnd");
      // font_ is null after putref_Font(nullptr). The exception ends the body, and guarded deals
      // with it.
      if (font_ == nullptr) throw std::runtime_error("ComDlg has no font object");
      // Here the bits are stored in the field itself, so get_Flags returns them after the call:
      // flags of 0 become 0x48.
      flags_ |= CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK;
      dlg::FontRequest request;
      request.owner = hWnd_;
      request.flags = flags_;
      request.title = title_;
      request.font = logFontOf(*font_, pixelsPerInch);
      request.pixelsPerInch = pixelsPerInch;
      request.color = color_;
      request.minSize = minFontSize_;
      request.maxSize = maxFontSize_;
      request.onInit = captionHook();
      const dlg::FontAnswer answer = show([&](dlg::DialogBackend& b) { return b.chooseFont(request); });
      // A cancel leaves font and colour as they were, and *pRet is still VARIANT_FALSE.
      if (!answer.accepted) return S_OK;
      const std::u16string face = platform::utf8ToUtf16(answer.font.faceName);
      BSTR name = SysAllocStringLen(face.data(), static_cast<uint32_t>(face.size()));
      if (name == nullptr) throw platform::ComError(E_OUTOFMEMORY);
      // The font object is changed in place, so a client that got it from get_Font sees the new
      // settings without asking again. The name stays ours after the call and is freed here.
      font_->put_Name(name);
      SysFreeString(name);
      font_->put_Weight(static_cast<int16_t>(answer.font.weight));
      font_->put_Charset(answer.font.charSet);
      font_->put_Italic(answer.font.italic ? 1 : 0);
      font_->put_Underline(answer.font.underline ? 1 : 0);
      font_->put_Strikethrough(answer.font.strikeOut ? 1 : 0);
      CY size{};
      // Tenths of a point become whole points first and CY units second: 120 gives 12 and then
      // 120000, and 125 also ends at 120000 because the half point is cut off.
      size.int64 = static_cast<int64_t>(answer.pointSizeTenths / 10) * 10000;
      font_->put_Size(size);
      color_ = answer.color;
      *pRet = VARIANT_TRUE;
      return S_OK;
    });
  }
  HRESULT get_hWnd(int32_t* pVal) override { return get(pVal, hWnd_); }
  HRESULT put_hWnd(int32_t newVal) override { return put(hWnd_, newVal); }
  // Automation clients see a signed number, while the field is unsigned for bit work. The casts
  // keep the bits, so 0x80000000 reads as -2147483648 and returns unchanged through put_Flags.
  HRESULT get_Flags(int32_t* pVal) override { return get(pVal, static_cast<int32_t>(flags_)); }
  HRESULT put_Flags(int32_t newVal) override { return put(flags_, static_cast<uint32_t>(newVal)); }
  HRESULT get_HelpFile(BSTR* pVal) override { return getText(pVal, helpFile_); }
  HRESULT put_HelpFile(BSTR newVal) override { return putText(helpFile_, newVal); }
  HRESULT get_Filename(BSTR* pVal) override { return getText(pVal, fileName_); }
  // Only ShowSave reads this, as the proposed name; the chosen file is delivered in Path.
  HRESULT put_Filename(BSTR newVal) override { return putText(fileName_, newVal); }
  HRESULT get_InitDir(BSTR* pVal) override { return getText(pVal, initDir_); }
  HRESULT put_InitDir(BSTR newVal) override { return putText(initDir_, newVal); }
  HRESULT get_FilterIndex(int32_t* pVal) override { return get(pVal, filterIndex_); }
  HRESULT put_FilterIndex(int32_t newVal) override { return put(filterIndex_, newVal); }
  HRESULT get_Title(BSTR* pVal) override { return getText(pVal, title_); }
  HRESULT put_Title(BSTR newVal) override { return putText(title_, newVal); }
  HRESULT get_DefaultExt(BSTR* pVal) override { return getText(pVal, defaultExt_); }
  HRESULT put_DefaultExt(BSTR newVal) override { return putText(defaultExt_, newVal); }
  HRESULT get_Path(BSTR* pVal) override { return getText(pVal, path_); }
  HRESULT put_Path(BSTR newVal) override { return putText(path_, newVal); }
  HRESULT get_Filter(BSTR* pVal) override { return getText(pVal, filter_); }
  HRESULT put_Filter(BSTR newVal) override { return putText(filter_, newVal); }
  HRESULT get_Color(int32_t* pVal) override { return get(pVal, static_cast<int32_t>(color_)); }
  HRESULT put_Color(int32_t newVal) override { return put(color_, static_cast<uint32_t>(newVal)); }
  HRESULT BrowseForFolder(VARIANT_BOOL* pRet) override {
    if (pRet == nullptr) return E_POINTER;
    *pRet = VARIANT_FALSE;
    return guarded([&] {
      // Cleared before the dialog opens, so a cancel leaves no earlier folder behind.
      path_.clear();
      dlg::FolderRequest request;
      request.owner = hWnd_;
      request.flags = flags_;
      request.title = title_;
      request.initialFolder = initDir_;
      // Sets the caption only, without the centring that captionHook adds. The title is captured
      // by value, so the hook does not depend on this object.
      request.onInit = [title = title_](dlg::WindowHandle dialog) { setCaption(dialog, title); };
      request.statusText = [](const std::optional<std::string>& path) -> std::string {
        if (!path) return "Not valid location.";
        if (path->size() <= kStatusPathLength) return *path;
        // A path of 41 bytes is shown as its first 40 and three dots, while one of exactly 40 is
        // shown whole.
        return path->substr(0, kStatusPathLength) + "...";
      };
      const dlg::FolderAnswer answer = show([&](dlg::DialogBackend& b) { return b.browseForFolder(request); });
      if (answer.accepted) {
        path_ = answer.path;
        *pRet = VARIANT_TRUE;
      }
      return S_OK;
    });
  }
  HRESULT get_Font(IFont** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = font_;
    // The caller receives a reference of its own. Without a font the call still succeeds and hands
    // out null.
    if (font_ != nullptr) font_->AddRef();
    return S_OK;
  }
  HRESULT putref_Font(IFont* newVal) override {
    // The new font is retained before the old one is released: if both are the same object and
    // ours is its last reference, the other order would destroy it first.
    if (newVal != nullptr) newVal->AddRef();
    if (font_ != nullptr) font_->Release();
    font_ = newVal;
    return S_OK;
  }
  HRESULT get_MinFontSize(int16_t* pVal) override { return get(pVal, minFontSize_); }
  HRESULT put_MinFontSize(int16_t newVal) override { return put(minFontSize_, newVal); }
  HRESULT get_MaxFontSize(int16_t* pVal) override { return get(pVal, maxFontSize_); }
  HRESULT put_MaxFontSize(int16_t newVal) override { return put(maxFontSize_, newVal); }
  HRESULT ShowHelp(int32_t uCommand, int32_t dwData, BSTR sSecondaryWindow, VARIANT_BOOL* pRet) override {
    if (pRet == nullptr) return E_POINTER;
    *pRet = VARIANT_FALSE;
    return guarded([&] {
      std::string file = helpFile_;
      // The help engine takes file and window as one string, so "app.hlp" with window "main"
      // becomes "app.hlp>main". Only a null argument omits the suffix; an empty non-null string
      // still adds the ">".
      if (sSecondaryWindow != nullptr) file += ">" + fromBstr(sSecondaryWindow);
      *pRet = platform::toVariantBool(
          platform::Help::show(file, static_cast<uint32_t>(uCommand), static_cast<uint32_t>(dwData)));
      return S_OK;
    });
  }
  HRESULT ShowHelpKeyword(BSTR sKeyword, VARIANT_BOOL* pRet) override {
    if (pRet == nullptr) return E_POINTER;
    *pRet = VARIANT_FALSE;
    return guarded([&] {
      *pRet = platform::toVariantBool(platform::Help::showKeyword(helpFile_, fromBstr(sKeyword)));
      return S_OK;
    });
  }
  HRESULT ShowPrinter(VARIANT_BOOL* pRet) override {
    if (pRet == nullptr) return E_POINTER;
    *pRet = VARIANT_FALSE;
    // One hook serves both dialogs below; it holds a copy of the owner handle.
    const dlg::InitHook centre = [owner = hWnd_](dlg::WindowHandle dialog) { centerWindow(dialog, owner); };
    const dlg::PrinterAnswer answer = show([&](dlg::DialogBackend& b) { return b.printSetup(hWnd_, centre); });
    if (answer.accepted) {
      // An accepted answer may come without a device mode. The printer fields then keep their
      // values, yet the call still reports VARIANT_TRUE.
      if (answer.deviceMode) {
        const dlg::DeviceMode& mode = *answer.deviceMode;
        deviceName_ = mode.deviceName;
        copies_ = mode.copies;
        colorMode_ = mode.color;
        orientation_ = mode.orientation;
        printQuality_ = mode.printQuality;
        paperSize_ = mode.paperSize;
        duplex_ = mode.duplex;
        zoom_ = mode.scale;
        paperBin_ = mode.defaultSource;
      }
      *pRet = VARIANT_TRUE;
    }
    // The page set-up follows, accepted or not; its outcome changes nothing.
    show([&](dlg::DialogBackend& b) { return b.pageSetup(hWnd_, centre); });
    return S_OK;
  }
  HRESULT get_DeviceName(BSTR* pVal) override { return getText(pVal, deviceName_); }
  HRESULT put_DeviceName(BSTR newVal) override { return putText(deviceName_, newVal); }
  HRESULT get_Copies(int16_t* pVal) override { return get(pVal, copies_); }
  HRESULT put_Copies(int16_t newVal) override { return put(copies_, newVal); }
  HRESULT get_ColorMode(int16_t* pVal) override { return get(pVal, colorMode_); }
  HRESULT put_ColorMode(int16_t newVal) override { return put(colorMode_, newVal); }
  HRESULT get_Orientation(int16_t* pVal) override { return get(pVal, orientation_); }
  HRESULT put_Orientation(int16_t newVal) override { return put(orientation_, newVal); }
  HRESULT get_PaperSize(int16_t* pVal) override { return get(pVal, paperSize_); }
  HRESULT put_PaperSize(int16_t newVal) override { return put(paperSize_, newVal); }
  HRESULT get_Duplex(int16_t* pVal) override { return get(pVal, duplex_); }
  HRESULT put_Duplex(int16_t newVal) override { return put(duplex_, newVal); }
  HRESULT get_Zoom(int16_t* pVal) override { return get(pVal, zoom_); }
  HRESULT put_Zoom(int16_t newVal) override { return put(zoom_, newVal); }
  HRESULT get_PaperBin(int16_t* pVal) override { return get(pVal, paperBin_); }
  HRESULT put_PaperBin(int16_t newVal) override { return put(paperBin_, newVal); }
  HRESULT get_PrintQuality(int16_t* pVal) override { return get(pVal, printQuality_); }
  HRESULT put_PrintQuality(int16_t newVal) override { return put(printQuality_, newVal); }

 private:
  // Runs a method body under this class's and interface's identifiers, so a failure is attributed
  // to ComDlg. It is noexcept because a C++ exception must not cross a COM method boundary.
  template <class Body>
  HRESULT guarded(Body&& body) noexcept {
    return platform::automationCall(CLSID_ComDlg, IID_IComDlg, std::forward<Body>(body));
  }
  // Records the text as the COM error information and returns E_FAIL, so a body can fail with a
  // single return statement.
  static HRESULT report(const std::string& text) {
    platform::reportErrorInfo(CLSID_ComDlg, IID_IComDlg, text);
    return E_FAIL;
  }
  // T is deduced from both arguments and must come out the same, which is why the getters of
  // unsigned fields cast to int32_t.
  template <class T>
  static HRESULT get(T* out, T value) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }
  template <class T>
  static HRESULT put(T& field, T value) {
    field = value;
    return S_OK;
  }
  // The out pointer is nulled before the conversion, so a failure there leaves the caller no stray
  // pointer to free.
  HRESULT getText(BSTR* out, const std::string& value) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return guarded([&] { return platform::putBstr(out, value); });
  }
  // Stores the text as a string of our own; the BSTR remains the caller's.
  HRESULT putText(std::string& field, BSTR value) {
    return guarded([&] {
      field = fromBstr(value);
      return S_OK;
    });
  }
  // A cancelled dialog and one that cannot be shown (no backend, a failing backend) are alike.
  template <class Call>
  static auto show(Call&& call) -> decltype(call(std::declval<dlg::DialogBackend&>())) {
    using Answer = decltype(call(std::declval<dlg::DialogBackend&>()));
    // The local shared_ptr keeps the backend alive for the whole call, even if another one is
    // installed while the dialog is open.
    const std::shared_ptr<dlg::DialogBackend> backend = dlg::backend();
    // Callers look at accepted alone, so a default-constructed answer must have it false.
    if (!backend) return Answer{};
    try {
      return call(*backend);
    } catch (...) {
      return Answer{};
    }
  }
  // Used by the colour and font dialogs. Title and owner are copied when the request is built, so
  // later property changes do not reach an open dialog.
  dlg::InitHook captionHook() const {
    return [title = title_, owner = hWnd_](dlg::WindowHandle dialog) {
      setCaption(dialog, title);
      centerWindow(dialog, owner);
    };
  }
  // Reads the COM font into the backend's description, turning its size from points into pixels of
  // the target window.
  static dlg::LogFont logFontOf(IFont& font, int32_t pixelsPerInch) {
    dlg::LogFont out;
    BSTR name = nullptr;
    font.get_Name(&name);
    out.faceName = fromBstr(name);
    SysFreeString(name);
    CY size{};
    font.get_Size(&size);
    // Adding 5000 rounds CY units to the nearest whole point: 82500 gives 8 and 85000 gives 9.
    const uint32_t points = (size.s.Lo + 5000u) / 10000u;
    // By the LOGFONT convention a negative height means character height, not cell height. At 96
    // pixels per inch, 12 points give 16 pixels and so -16.
    out.height = -mulDiv(points, pixelsPerInch, 72);
    int16_t value = 0;
    font.get_Weight(&value);
    out.weight = value;
    font.get_Charset(&value);
    out.charSet = static_cast<uint8_t>(value);
    BOOL32 flag = 0;
    font.get_Italic(&flag);
    out.italic = flag != 0;
    font.get_Underline(&flag);
    out.underline = flag != 0;
    font.get_Strikethrough(&flag);
    out.strikeOut = flag != 0;
    return out;
  }
  // Open and save share this path; they differ in the proposed name, the backend call and the
  // treatment of several files.
  HRESULT showFile(VARIANT_BOOL* pRet, bool save) {
    if (pRet == nullptr) return E_POINTER;
    *pRet = VARIANT_FALSE;
    return guarded([&] {
      path_.clear();
      dlg::FileRequest request;
      request.owner = hWnd_;
      request.flags = flags_ | OFN_ENABLEHOOK;
      request.title = title_;
      request.initialFolder = initDir_;
      request.defaultExtension = defaultExt_;
      if (save) request.fileName = fileName_;
      request.filters = dlg::parseFilter(filter_);
      request.filterIndex = filterIndex_;
      // Explorer-style dialogs are centred over their owner once they exist.
      if ((flags_ & dlg::OFN_EXPLORER) != 0)
        request.onInit = [owner = hWnd_](dlg::WindowHandle dialog) { centerWindow(dialog, owner); };
      const dlg::FileAnswer answer =
          show([&](dlg::DialogBackend& b) { return save ? b.saveFile(request) : b.openFile(request); });
      // Acceptance without any path counts as a cancel, which also keeps front() below off an
      // empty list.
      if (!answer.accepted || answer.paths.empty()) return S_OK;
      // Multiple selection applies to opening only. The test looks at the flag and not at the
      // number of files, so with the flag set even a single file gets the "|" form.
      if (save || (flags_ & dlg::OFN_ALLOWMULTISELECT) == 0) {
        path_ = answer.paths.front();
      } else {
        path_ = multiSelection(answer.paths);
      }
      *pRet = VARIANT_TRUE;
      return S_OK;
    });
  }
  // One file: its path and "|"; several: the folder and each name, each followed by "|".
  static std::string multiSelection(const std::vector<std::string>& paths) {
    if (paths.size() == 1) return paths.front() + "|";
    // The folder comes from the first path alone, so the paths are expected to lie in one folder:
    // "/d/a.txt" and "/d/b.txt" give "/d|a.txt|b.txt|".
    const std::string& first = paths.front();
    const size_t slash = first.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : first.substr(0, slash);
    // For "/a.txt" the part before the slash is empty; "/" keeps the root apart from a path with
    // no slash, whose folder stays empty.
    if (folder.empty() && slash == 0) folder = "/";
    std::string out = folder + "|";
    for (const std::string& path : paths) {
      const size_t cut = path.rfind('/');
      out += (cut == std::string::npos ? path : path.substr(cut + 1)) + "|";
    }
    return out;
  }

  int32_t hWnd_ = 0;
  // One word for several dialogs whose bits mean different things, so a client sets it to suit the
  // dialog it opens next.
  uint32_t flags_ = 0;
  uint32_t color_ = 0;
  std::string helpFile_;
  std::string title_;
  std::string fileName_;
  std::string path_;
  std::string initDir_;
  std::string defaultExt_;
  std::string filter_ = "||";
  int32_t filterIndex_ = 0;
  // Owns one reference when not null; finalConstruct, putref_Font and finalRelease are the places
  // that replace it.
  IFont* font_ = nullptr;
  int16_t minFontSize_ = 0;
  int16_t maxFontSize_ = 0;
  // From here on, apart from the setters, the printer fields change only when ShowPrinter is
  // accepted with a device mode.
  std::string deviceName_;
  int16_t colorMode_ = 0;
  int16_t copies_ = 0;
  int16_t duplex_ = 0;
  int16_t orientation_ = 0;
  int16_t paperBin_ = 0;
  int16_t paperSize_ = 0;
  int16_t printQuality_ = 0;
  int16_t zoom_ = 0;
};

}  // namespace

// The class sits in an unnamed namespace, so other source files reach it only through the class
// factory obtained here.
HRESULT getComDlgClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CComDlg>(iid, out); }
