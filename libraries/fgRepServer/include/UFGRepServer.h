#pragma once

class IWBHttpContext;

// The report server's entry points, resolved by name by the report plug-ins. None throws.
extern "C" {
// Serves one report request completely; false only when sending the reply failed with an
// exception.
bool UFGRepServer_ProcessRequest(IWBHttpContext* context);
// Nothing to shut down: every report run ends with its request.
void UFGRepServer_ShutDown();
}
