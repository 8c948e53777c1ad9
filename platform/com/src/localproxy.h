#pragma once
// The client side of local servers: a class factory whose CreateInstance starts the server
// program and connects a proxy to the object it makes.
#include <string>

#include "platform/com/unknown.h"

namespace platform {

HRESULT createLocalServerFactory(const CLSID& clsid, const std::string& commandLine, REFIID iid, void** out);

}  // namespace platform
