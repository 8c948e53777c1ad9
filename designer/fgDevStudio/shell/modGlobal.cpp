#include "shell/modGlobal.h"

#include "FGAUTOUTILITYLib.h"
#include "platform/com/activation.h"
#include "platform/com/comerror.h"
#include "shell/RaisedError.h"
#include "shell/modDebug.h"
#include "shell/clsRegistry.h"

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

}  // namespace modGlobal
