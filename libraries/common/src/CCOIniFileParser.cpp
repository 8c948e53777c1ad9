/*
 * Reads an INI file into sections of key and value pairs and looks values up by exact section and
 * key. parse loads the whole file and hands it line by line to parseLine, which carries the
 * current section from one line to the next. Sections from an earlier parse stay, except that a
 * header read again empties its section.
 */
#include "CCOIniFileParser.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "UCOStringUtils.h"

namespace {

// What a section header assigns: the header starts its section afresh.
const std::vector<IniEntry> kEmptyEntries;

constexpr unsigned kBothEnds = 3;

std::string trimmed(const std::string& text) {
  return UCOStringUtils::stripWhiteSpace(text, kBothEnds);
}

// unique_ptr skips its deleter for a null pointer, so fclose is not reached when fopen failed.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

CCOIniFileParser::CCOIniFileParser() = default;

CCOIniFileParser::~CCOIniFileParser() = default;

CCOIniFileParser::CCOIniFileParser(const CCOIniFileParser& other) = default;

CCOIniFileParser& CCOIniFileParser::operator=(const CCOIniFileParser& other) = default;

bool CCOIniFileParser::parse(const std::string& path) {
  // Binary mode: line ends reach the trimming untranslated.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  // A folder opens for reading here but holds no lines to read.
  struct stat status {};
  if (fstat(fileno(file.get()), &status) != 0 || S_ISDIR(status.st_mode)) return false;

  std::string content;
  char buffer[8192];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) content.append(buffer, got);

  std::string currentSection;
  size_t begin = 0;
  while (begin < content.size()) {
    size_t end = content.find('\n', begin);
    // A last line without a line feed still counts.
    if (end == std::string::npos) end = content.size();
    parseLine(content.substr(begin, end - begin), currentSection);
    begin = end + 1;
  }
  return true;
}

void CCOIniFileParser::parseLine(const std::string& rawLine, std::string& currentSection) {
  const std::string line = trimmed(rawLine);
  if (line.empty()) return;
  if (line.front() == '[') {
    // A header without its closing bracket is ignored, so the entries after it still go to the
    // previous section.
    if (line.size() < 2 || line.back() != ']') return;
    currentSection = line.substr(1, line.size() - 2);
    sections_[currentSection] = kEmptyEntries;
    return;
  }
  if (line.front() == ';') return;
  // The first equals sign divides the line: "a=b=c" has key "a" and value "b=c".
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return;
  std::string value = line.substr(equals + 1);
  const size_t nul = value.find('\0');
  if (nul != std::string::npos) value.resize(nul);
  // Entries ahead of any header land in the section with the empty name. Repeated keys are all
  // kept, in file order.
  sections_[currentSection].push_back(IniEntry{trimmed(line.substr(0, equals)), trimmed(value)});
}

// Appends to the caller's vector without clearing it.
void CCOIniFileParser::getSections(std::vector<std::string>& sections) const {
  for (const auto& section : sections_) sections.push_back(section.first);
}

const std::vector<IniEntry>& CCOIniFileParser::getEntries(const std::string& section) const {
  return sections_[section];
}

// The first of several equal keys wins. A missing key and an empty value both give an empty
// string.
std::string CCOIniFileParser::getEntry(const std::string& section, const std::string& key) const {
  for (const IniEntry& entry : getEntries(section)) {
    if (entry.key == key) return entry.value;
  }
  return std::string();
}
