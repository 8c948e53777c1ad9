#pragma once

#include <map>
#include <string>
#include <vector>

#include "IniEntry.h"

// An ini file read into memory: named sections, each with its entries in file order,
// duplicates included. Section names and keys compare exactly (case-sensitive); entries
// before the first section header belong to the section with the empty name.
// A value class: copies own every section and entry.
//
// Lookups of a missing section add it (empty), so they change the parser although they are
// const: a parser shared between threads needs its user's lock even for lookups.
class CCOIniFileParser {
 public:
  CCOIniFileParser();
  ~CCOIniFileParser();
  CCOIniFileParser(const CCOIniFileParser& other);
  CCOIniFileParser& operator=(const CCOIniFileParser& other);

  // Adds the file's sections and entries to those already held. False only when the file
  // cannot be opened; nothing changes then.
  bool parse(const std::string& path);

  // Appends every section name, in byte order, without emptying the list first.
  void getSections(std::vector<std::string>& sections) const;

  // The section's entries in file order; a missing section is added with no entries.
  const std::vector<IniEntry>& getEntries(const std::string& section) const;

  // The value of the section's first entry with exactly this key; empty when none.
  std::string getEntry(const std::string& section, const std::string& key) const;

 private:
  void parseLine(const std::string& line, std::string& currentSection);

  mutable std::map<std::string, std::vector<IniEntry>> sections_;
};
