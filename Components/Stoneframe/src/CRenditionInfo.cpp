/*
 * Works out the company and rendition name the program runs under and the registry path built from
 * them. The constructor takes a folder from the environment or, failing that, from the running
 * executable, looks up two keys of rendition.cfg with a small ini reader, and joins the results
 * below SOFTWARE. The file is read afresh for each key, so nothing is shared between objects.
 */
#include "CRenditionInfo.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "SFPathRules.h"

namespace {

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool sameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// One value of an ini file's section, as the profile reader gives it: at most 260 characters.
std::string profileString(const std::string& file, const std::string& section, const std::string& key) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    line = trimmed(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // A header without "]" ends the current section, so the keys below it are passed over until
      // the next complete header.
      inSection = close != std::string::npos && sameText(trimmed(line.substr(1, close - 1)), section);
      continue;
    }
    size_t equals = line.find('=');
    if (!inSection || equals == std::string::npos || !sameText(trimmed(line.substr(0, equals)), key)) continue;
    std::string value = trimmed(line.substr(equals + 1));
    // Quotes go after the trimming, so blanks inside them survive: a value written as " x " in
    // quotes keeps both blanks.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value.substr(0, 260);
  }
  return "";
}

std::string executableFolder() {
  char path[4096];
  // readlink writes no terminating zero, so the text is built from the returned length.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string text(path, static_cast<size_t>(length));
  return text.substr(0, text.find_last_of('/') + 1);
}

}  // namespace

std::string CRenditionInfo::configFolder() {
  const char* env = std::getenv("KES_SF_RENDITION_PATH");
  std::string folder = env ? env : executableFolder();
  sfpath::stripTrailingSeparators(folder, "/");
  return folder;
}

CRenditionInfo::CRenditionInfo() {
  std::string file = configFolder() + "rendition.cfg";
  company = profileString(file, "Rendition", "Base Rendition Company");
  renditionName = profileString(file, "Rendition", "Base Rendition Name");
  // The two names stand or fall together: when one is missing or empty both defaults apply, so a
  // configured company is never joined with a default name.
  if (company.empty() || renditionName.empty()) {
    company = "Kestrin";
    renditionName = "mir2";
  }
  registryBase = "SOFTWARE\\" + company + "\\" + renditionName;
}

CRenditionInfo::CRenditionInfo(const std::string&) : CRenditionInfo() {}
