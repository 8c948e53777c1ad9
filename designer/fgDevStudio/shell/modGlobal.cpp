/*
 * Holds the designer's shared objects as function-local static pointers that start null and are
 * filled on first use; later calls return the same object. Two ways of failing exist side by side:
 * gUtility throws to its caller and leaves its pointer null, while gApplication, gComDlg,
 * gClipboard and gCacheODBC report through EndAfterFailure and do not return. SetMainWindow must
 * run before the first gApplication call, because the application object is bound to that window
 * while it is being made. gCF_FGW builds on gClipboard, so asking for the format can create the
 * clipboard object too.
 */
#include "shell/modGlobal.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>

#include "FGAUTOUTILITYLib.h"
#include "IMetaDataCache.h"
#include "forms/frmError.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/comerror.h"
#include "platform/module.h"
#include "shell/Application.h"
#include "shell/RaisedError.h"
#include "shell/clsCustomClipboard.h"
#include "shell/clsRegistry.h"
#include "shell/clsSettings.h"
#include "shell/modDebug.h"
#include "shell/modODBCUtility.h"
#include "shell/modResources.h"

namespace modGlobal {

namespace {

IMainWindow* mainWindow = nullptr;
std::string helpFile;

// The table's failure: the error dialog, then the program ends without closing anything.
[[noreturn]] void EndAfterFailure(const std::string& text, const std::string& details) {
  try {
    frmError::DisplayNoResource(1, text, details);
  } catch (const std::exception& dialogFailure) {
    modDebug::DebugTrace(text + details + " (" + dialogFailure.what() + ")");
  }
  // _Exit runs no destructors or exit handlers and need not flush streams, so buffered trace text
  // would be lost without this.
  std::fflush(nullptr);
  std::_Exit(1);
}

// Returns an interface pointer whose reference belongs to the caller. A success code that comes
// with a null pointer counts as a failure too, so callers can dereference the result unchecked.
template <class Interface>
Interface* Create(const CLSID& clsid, const IID& iid) {
  Interface* made = nullptr;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&made));
  if (FAILED(hr) || made == nullptr) throw RaisedError(hr, "modGlobal", platform::ComError(hr).errorMessage());
  return made;
}

}  // namespace

// The pointer is only borrowed: whoever made the window keeps ownership, and gApplication reads it
// once, when it makes its object.
void SetMainWindow(IMainWindow* window) { mainWindow = window; }
IMainWindow* MainWindow() { return mainWindow; }
const std::string& HelpFile() { return helpFile; }
void SetHelpFile(const std::string& path) { helpFile = path; }

clsRegistry& gRegistry() {
  static clsRegistry* registry = nullptr;
  if (registry == nullptr) {
    modDebug::DebugTrace("Creating gRegistry...");
    registry = new clsRegistry();
    modDebug::DebugTrace("gRegistry created.");
  }
  return *registry;
}

IFAUtility& gUtility() {
  // Kept, never released: the object lives as long as the program, and its library with it.
  static IFAUtility* utility = nullptr;
  if (utility == nullptr) {
    modDebug::DebugTrace("Creating gUtility...");
    IFAUtility* made = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_FAUtility, nullptr, CLSCTX_INPROC_SERVER, IID_IFAUtility,
                                        reinterpret_cast<void**>(&made));
    // The static is assigned only after this test, so a failed attempt leaves it null and the next
    // call starts afresh.
    if (FAILED(hr) || made == nullptr)
      throw RaisedError(hr, "modGlobal", "Unknown exception during creation of gUtility: " +
                                             platform::ComError(hr).errorMessage());
    utility = made;
    modDebug::DebugTrace("gUtility created.");
  }
  return *utility;
}

Application& gApplication() {
  static Application* application = nullptr;
  if (application == nullptr) {
    try {
      modDebug::DebugTrace("Creating gApplication...");
      auto* made = new Application();
      modDebug::DebugTrace("gApplication created.");
      modDebug::DebugTrace("Initializing gApplication...");
      // This throw is caught by the handler below, so error 91 never reaches the caller: it
      // becomes the detail text of the dialog that ends the program. The new object is deleted
      // first because nothing else holds it yet.
      if (mainWindow == nullptr) {
        delete made;
        throw RaisedError(91, "modGlobal", "The main window is not loaded.");
      }
      made->Init(*mainWindow);
      application = made;
      modDebug::DebugTrace("gApplication Initialized.");
    } catch (const std::exception& failure) {
      EndAfterFailure("Unknown exception during creation of gApplication: ", failure.what());
    }
  }
  return *application;
}

IComDlg& gComDlg() {
  static IComDlg* dialogs = nullptr;
  if (dialogs == nullptr) {
    try {
      modDebug::DebugTrace("Creating gComDlg...");
      IComDlg* made = Create<IComDlg>(CLSID_ComDlg, IID_IComDlg);
      // Until the start-up names it, the program's help file beside it (string 7).
      const std::string named = helpFile.empty() ? platform::moduleFolder(reinterpret_cast<const void*>(&gComDlg)) +
                                                       modResources::LoadResString(7)
                                                 : helpFile;
      BSTR file = platform::toBstr(named);
      const HRESULT hr = made->put_HelpFile(file);
      SysFreeString(file);
      // The static is still null here, so this reference is the only one and is released before
      // the error leaves.
      if (FAILED(hr)) {
        made->Release();
        throw RaisedError(hr, "modGlobal", platform::ComError(hr).errorMessage());
      }
      dialogs = made;
      modDebug::DebugTrace("gComDlg created.");
    } catch (const std::exception& failure) {
      EndAfterFailure("Unknown exception during creation of gComDlg: ", failure.what());
    }
  }
  return *dialogs;
}

clsCustomClipboard& gClipboard() {
  static clsCustomClipboard* clipboard = nullptr;
  if (clipboard == nullptr) {
    try {
      modDebug::DebugTrace("Creating gClipboard...");
      clipboard = new clsCustomClipboard();
      modDebug::DebugTrace("gClipboard created.");
    } catch (const std::exception& failure) {
      EndAfterFailure("Unknown exception during creation of gClipboard: ", failure.what());
    }
  }
  return *clipboard;
}

int16_t gCF_FGW() {
  static int16_t format = 0;
  // Zero doubles as "not registered", so an AddFormat that answers 0 is tried again on the next
  // call instead of being remembered.
  if (format == 0) {
    const std::string name = modResources::LoadResString(4500);
    modDebug::DebugTrace("Registering gCF_FGW [" + name + "]");
    format = gClipboard().AddFormat(name);
    std::ostringstream hex;
    // The id is a signed 16-bit number and is shown as unsigned: -16000 is traced as C180.
    hex << std::hex << std::uppercase << static_cast<uint16_t>(format);
    modDebug::DebugTrace("gCF_FGW = " + hex.str());
  }
  return format;
}

IMetaDataCache& gCacheODBC() {
  static IMetaDataCache* cache = nullptr;
  if (cache == nullptr) {
    try {
      modDebug::DebugTrace("Creating gCacheODBC...");
      // Runs before the cache object exists, on a temporary clsSettings. It is given the reader
      // that answers nullopt when the data sources cannot be listed, which keeps that case
      // distinct from an empty list.
      clsSettings(&modODBCUtility::ReadODBCDataSources).CleanMetadataOptions();
      cache = Create<IMetaDataCache>(CLSID_MetaDataCache, IID_IMetaDataCache);
      modDebug::DebugTrace("gCacheODBC created.");
    } catch (const std::exception& failure) {
      EndAfterFailure("Unknown exception during creation of gCacheODBC: ", failure.what());
    }
  }
  return *cache;
}

}  // namespace modGlobal
