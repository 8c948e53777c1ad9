#pragma once

#include <string>
#include <vector>

#include "platform/eventlog.h"

// Helpers shared by the page generation tests.
namespace fsgen {

// The plain error page of a request whose model has no error page.
inline std::string plainErrorPage(const std::string& userString) { return "\r\n" + userString + "\r\n"; }

// True when one of the event-log records holds text.
inline bool logged(const std::vector<platform::EventRecord>& events, const std::string& text) {
  for (const auto& event : events) {
    if (event.text.find(text) != std::string::npos) return true;
  }
  return false;
}

inline std::string allText(const std::vector<platform::EventRecord>& events) {
  std::string text;
  for (const auto& event : events) text += event.text + "\n----\n";
  return text;
}

}  // namespace fsgen
