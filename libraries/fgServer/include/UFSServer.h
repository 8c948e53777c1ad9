#pragma once

#include <cstdint>

class IWBHttpContext;
class IWBString;

// The application server's entry points, resolved by name by the plug-ins. None throws.
extern "C" {
// Serves one request; true when the whole reply was written.
bool UFSServer_ProcessRequest(IWBHttpContext* context);
// Empties both pools and stops the model cache's cleaner. Only while no request is served.
void UFSServer_ShutDown();
// A count of 0, or one above 2^31 - 1, is refused and logged; the maximum stays as it was.
void UFSServer_SetMaxODBCConnectionsPerDSN(uint32_t count);
void UFSServer_SetODBCConnectionTimeout(uint32_t seconds);
// Deciphers cipherText under key and assigns the plain text to out. A bad key or cipher text, or
// a null argument, assigns nothing at all: a caller tells failure by assign never being called.
void UFSServer_decryptString(IWBString& out, const char* cipherText, const char* key);
}
