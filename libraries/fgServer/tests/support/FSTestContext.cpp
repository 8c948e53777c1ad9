#include "FSTestContext.h"

#include "UFSServer.h"

bool FSTestContext::serve() { return UFSServer_ProcessRequest(this); }
