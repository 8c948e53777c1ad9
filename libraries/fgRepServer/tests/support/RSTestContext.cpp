/*
 * Hands the in-memory context to UFGRepServer_ProcessRequest and returns its result.
 */
#include "RSTestContext.h"

#include "UFGRepServer.h"

bool RSTestContext::serve() { return UFGRepServer_ProcessRequest(this); }
