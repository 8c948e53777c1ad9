#pragma once
// The container calls of the graph view control (GraphViewHost.h), found in the library its class
// is registered with: the designer creates the control by class and never links it.
#include "GraphViewHost.h"

struct GraphViewHostEntries {
  decltype(&fgGraphViewSetSite) setSite = nullptr;
  decltype(&fgGraphViewInitProperties) initProperties = nullptr;
  decltype(&fgGraphViewWindow) window = nullptr;
  decltype(&fgGraphViewShown) shown = nullptr;
};

// The entry points of the registered library, which stays loaded for the rest of the run; raises
// std::runtime_error when the class is not registered or the library lacks one of them.
const GraphViewHostEntries& GraphViewHost();
