/*
 * Finds the graph view control's library through the registry, loads it and resolves its four
 * hosting functions. The first successful call does this work; later calls return the kept table.
 */
#include "forms/GraphViewHosting.h"

#include <stdexcept>
#include <string>

#include "GraphViewLib.h"
#include "platform/com/guid.h"
#include "platform/module.h"
#include "platform/registry.h"

const GraphViewHostEntries& GraphViewHost() {
  // Static because the stored function pointers are valid only while the library stays loaded.
  static platform::Module module;
  static GraphViewHostEntries entries;
  // One pointer can stand for all four, since entries is assigned only once every symbol was
  // found. After a failure it is still null, so the next call tries again.
  if (entries.setSite != nullptr) return entries;
  std::string path;
  platform::Registry::queryString(platform::Registry::Hive::ClassesRoot,
                                  "CLSID\\" + platform::guidToString(CLSID_GraphView) + "\\InprocServer32", "", path);
  if (path.empty() || !module.open(path)) throw std::runtime_error("The graph view control is not registered.");
  GraphViewHostEntries found;
  found.setSite = reinterpret_cast<decltype(found.setSite)>(module.symbol("fgGraphViewSetSite"));
  found.initProperties = reinterpret_cast<decltype(found.initProperties)>(module.symbol("fgGraphViewInitProperties"));
  found.window = reinterpret_cast<decltype(found.window)>(module.symbol("fgGraphViewWindow"));
  found.shown = reinterpret_cast<decltype(found.shown)>(module.symbol("fgGraphViewShown"));
  if (!found.setSite || !found.initProperties || !found.window || !found.shown) {
    throw std::runtime_error("The graph view control cannot be hosted: " + module.error());
  }
  entries = found;
  return entries;
}
