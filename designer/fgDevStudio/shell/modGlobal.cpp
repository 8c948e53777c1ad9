#include "shell/modGlobal.h"

#include <cstdio>

#include "FGAUTOUTILITYLib.h"
#include "platform/com/activation.h"
#include "platform/com/comerror.h"
#include "shell/RaisedError.h"
#include "shell/modDebug.h"
#include "shell/clsCustomClipboard.h"
#include "shell/clsRegistry.h"
#include "shell/modResources.h"
#include "platform/module.h"

namespace modGlobal {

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
    if (FAILED(hr) || made == nullptr)
      throw RaisedError(hr, "modGlobal", "Unknown exception during creation of gUtility: " +
                                             platform::ComError(hr).errorMessage());
    utility = made;
    modDebug::DebugTrace("gUtility created.");
  }
  return *utility;
}

clsCustomClipboard& gClipboard() {
  static clsCustomClipboard* clipboard = nullptr;
  if (clipboard == nullptr) {
    modDebug::DebugTrace("Creating gClipboard...");
    clipboard = new clsCustomClipboard();
    modDebug::DebugTrace("gClipboard created.");
  }
  return *clipboard;
}

int16_t gCF_FGW() {
  static int16_t id = 0;
  if (id == 0) {
    const std::string name = modResources::LoadResString(4500);
    modDebug::DebugTrace("Registering gCF_FGW [" + name + "]");
    id = gClipboard().AddFormat(name);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(static_cast<uint16_t>(id)));
    modDebug::DebugTrace(std::string("gCF_FGW = ") + hex);
  }
  return id;
}

IComDlg& gComDlg() {
  static IComDlg* dialogs = nullptr;
  if (dialogs == nullptr) {
    modDebug::DebugTrace("Creating gComDlg...");
    IComDlg* made = nullptr;
    const HRESULT hr =
        CoCreateInstance(CLSID_ComDlg, nullptr, CLSCTX_INPROC_SERVER, IID_IComDlg, reinterpret_cast<void**>(&made));
    if (FAILED(hr) || made == nullptr)
      throw RaisedError(hr, "modGlobal", "Unknown exception during creation of gComDlg: " +
                                             platform::ComError(hr).errorMessage());
    const std::string helpFile =
        platform::moduleFolder(reinterpret_cast<const void*>(&gComDlg)) + modResources::LoadResString(7);
    BSTR file = platform::toBstr(helpFile);
    made->put_HelpFile(file);
    SysFreeString(file);
    dialogs = made;
    modDebug::DebugTrace("gComDlg created.");
  }
  return *dialogs;
}

}  // namespace modGlobal
