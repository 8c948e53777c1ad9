#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Shows application string id, formatted with the printf arguments, as the report server's
// message on the server console (captioned with application string 1027). Never blocks.
void reportRepServerError(uint32_t id, ...);

// The fixed diagnostic text of a failure, for whoever debugs the server.
void writeDebugOutput(const char* text);

// Tests: every diagnostic text goes to recorder as well (an empty function stops recording).
void setDebugOutputRecorder(std::function<void(const std::string&)> recorder);
