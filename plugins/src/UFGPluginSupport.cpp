/*
 * Reads what a plug-in needs to find its server and reports what goes wrong. readRegistryBase
 * takes two names from rendition.cfg and joins them to a registry key, under which
 * readRegistryString then looks up text values. The file is opened and read anew for each name.
 * Notifications go to the platform's notifier, trace lines to syslog.
 */
#include "UFGPluginSupport.h"

#include <strings.h>
#include <syslog.h>

#include <fstream>

#include "platform/notify.h"
#include "platform/registry.h"

namespace {

// The reader's buffers hold 255 characters and the terminator.
constexpr size_t kMaxValueLength = 255;

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but white space has no first character to cut from.
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string unquoted(const std::string& value) {
  // A lone quote is not a pair and stays. "ab" in matching quotes loses both; with a quote at one
  // end only it is left alone.
  if (value.size() < 2) return value;
  const char first = value.front();
  if ((first != '"' && first != '\'') || value.back() != first) return value;
  return value.substr(1, value.size() - 2);
}

// The value of a key in a section of an ini-style file; names without regard to case.
std::string profileString(const std::string& path, const std::string& section, const std::string& key) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  bool inSection = false;
  // A file that cannot be opened ends the loop at once and gives the same empty text as a missing
  // key.
  while (std::getline(file, line)) {
    const std::string text = trimmed(line);
    if (text.empty() || text[0] == ';') continue;
    if (text[0] == '[') {
      const size_t close = text.find(']');
      // Any line starting with "[" ends the section before it, even one without a closing bracket,
      // which opens none.
      inSection = close != std::string::npos && strcasecmp(trimmed(text.substr(1, close - 1)).c_str(), section.c_str()) == 0;
      continue;
    }
    // The first "=" divides the line, so the value may contain more of them.
    const size_t equals = text.find('=');
    if (!inSection || equals == std::string::npos) continue;
    if (strcasecmp(trimmed(text.substr(0, equals)).c_str(), key.c_str()) != 0) continue;
    std::string value = unquoted(trimmed(text.substr(equals + 1)));
    if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
    // The first match wins, even with an empty value; later lines with the same key are not read.
    return value;
  }
  return {};
}

}  // namespace

std::string UFGPluginSupport::readRegistryBase(const std::string& folder) {
  const std::string path = folder + "rendition.cfg";
  const std::string company = profileString(path, "Rendition", "Base Rendition Company");
  const std::string rendition = profileString(path, "Rendition", "Base Rendition Name");
  if (company.empty() || rendition.empty())
    platform::Notifier::show("Fieldgate Server", "Cannot read rendition file: " + path);
  return "SOFTWARE\\" + company + "\\" + rendition;
}

bool UFGPluginSupport::readRegistryString(const std::string& key, const std::string& valueName, std::string& out) {
  using platform::Registry;
  Registry::Value value;
  if (Registry::queryValue(Registry::Hive::LocalMachine, key, valueName, value) != Registry::Success) return false;
  if (value.type != Registry::REG_SZ) return false;
  std::string text(value.data.begin(), value.data.end());
  // Stored strings usually carry their terminator in the data: the four bytes of "abc" and NUL
  // give a text of three.
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  out = text;
  return true;
}

void UFGPluginSupport::showProxyError(const char* title, const std::string& text) {
  platform::Notifier::show(title, text);
}

// The text is passed as an argument, not as the format, so percent signs in it are written as they
// are.
void UFGPluginSupport::traceDebug(const char* text) { syslog(LOG_DEBUG, "%s", text); }
