/*
 * Reads a report file into a ReportFile: title, catalog path, query text, fields and prompts. read
 * finds the report's folder and parse walks the entries, passing column, field and prompt values
 * to parseField and parsePrompt. parse finishes with a trial run of boundQuery, so a report that
 * was read has a query whose prompt markers can be bound. Lookups by name ignore case and return
 * pointers into the vectors, which are valid until those vectors change.
 */
#include "platform/reportproduct/ReportFile.h"

#include "ReportText.h"

namespace platform {

using namespace reporttext;

namespace {

// "/r/a" gives "/r", "/a" gives "/", and a name without a slash gives ".".
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// "NAME | Some title" is split at the first bar, so further bars stay in the title. Without a bar
// the name doubles as the title.
bool parseField(const std::string& value, bool shown, ReportFile& report, std::string& problem) {
  const size_t bar = value.find('|');
  ReportField field;
  field.name = trim(value.substr(0, bar));
  field.title = bar == std::string::npos ? field.name : trim(value.substr(bar + 1));
  field.shown = shown;
  // ReportModel puts field names between double quotes in its SQL without escaping them, so it
  // depends on this test.
  if (!isIdentifier(field.name)) {
    problem = "field name '" + field.name + "' is not an identifier";
    return false;
  }
  if (report.findField(field.name) != nullptr) {
    problem = "field '" + field.name + "' is named twice";
    return false;
  }
  report.fields.push_back(field);
  return true;
}

// The text after the bar is the value ReportModel falls back to when the script sets none.
bool parsePrompt(const std::string& value, ReportFile& report, std::string& problem) {
  const size_t bar = value.find('|');
  ReportPrompt prompt{trim(value.substr(0, bar)), bar == std::string::npos ? std::string() : trim(value.substr(bar + 1))};
  if (!isIdentifier(prompt.name)) {
    problem = "prompt name '" + prompt.name + "' is not an identifier";
    return false;
  }
  if (report.findPrompt(prompt.name) != nullptr) {
    problem = "prompt '" + prompt.name + "' is named twice";
    return false;
  }
  report.prompts.push_back(prompt);
  return true;
}

}  // namespace

const ReportPrompt* ReportFile::findPrompt(const std::string& name) const {
  for (const ReportPrompt& prompt : prompts) {
    if (equalsNoCase(prompt.name, name)) return &prompt;
  }
  return nullptr;
}

// Turns "a = {?P} AND b < {?P}" into "a = ? AND b < ?" and lists P twice, since a value is bound
// for each marker in order of appearance.
bool ReportFile::boundQuery(std::string& sql, std::vector<std::string>& promptNames, std::string& problem) const {
  sql.clear();
  promptNames.clear();
  size_t at = 0;
  while (at < query.size()) {
    const size_t open = query.find("{?", at);
    if (open == std::string::npos) break;
    const size_t close = query.find('}', open);
    if (close == std::string::npos) {
      problem = "a prompt marker of the query is not closed";
      return false;
    }
    const ReportPrompt* prompt = findPrompt(query.substr(open + 2, close - open - 2));
    if (prompt == nullptr) {
      problem = "the query names an unknown prompt '" + query.substr(open + 2, close - open - 2) + "'";
      return false;
    }
    sql.append(query, at, open - at);
    sql += "?";
    // The name goes out as declared, not as the marker spells it.
    promptNames.push_back(prompt->name);
    at = close + 1;
  }
  sql.append(query, at, std::string::npos);
  return true;
}

const ReportField* ReportFile::findField(const std::string& name) const {
  for (const ReportField& field : fields) {
    if (equalsNoCase(field.name, name)) return &field;
  }
  return nullptr;
}

bool ReportFile::read(const std::string& path, ReportFile& out, std::string& error) {
  std::string text;
  if (!readFile(path, text)) {
    error = "cannot read the report file " + path;
    return false;
  }
  if (!parse(text, folderOf(path), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool ReportFile::parse(const std::string& text, const std::string& folder, ReportFile& out, std::string& error) {
  ReportFile report;
  std::string catalog;
  bool hasTitle = false;
  const bool ok = forEachEntry(text, error, [&](const std::string& key, const std::string& value, std::string& problem) {
    if (key == "catalog") {
      if (!catalog.empty()) {
        problem = "catalog is named twice";
        return false;
      }
      catalog = value;
      return true;
    }
    if (key == "title") {
      // A flag is used rather than a test for empty text, so an empty title also counts as given.
      if (hasTitle) {
        problem = "title is given twice";
        return false;
      }
      hasTitle = true;
      report.title = value;
      return true;
    }
    if (key == "query") {
      // Several query entries form one statement, joined by line breaks in file order.
      if (!report.query.empty()) report.query += "\n";
      report.query += value;
      return true;
    }
    if (key == "column" || key == "field") return parseField(value, key == "column", report, problem);
    if (key == "prompt") return parsePrompt(value, report, problem);
    problem = "unknown key '" + key + "'";
    return false;
  });
  if (!ok) return false;
  if (catalog.empty()) {
    error = "the report names no catalog";
    return false;
  }
  if (report.query.empty()) {
    error = "the report has no query";
    return false;
  }
  // Hidden fields are enough to pass here, because a script can still add them as columns.
  if (report.fields.empty()) {
    error = "the report has no columns";
    return false;
  }
  std::string sql;
  std::vector<std::string> names;
  if (!report.boundQuery(sql, names, error)) return false;
  // A relative catalog path is taken from the report's folder: "c" in a report under "/r" becomes
  // "/r/c". The earlier test for an empty catalog makes catalog[0] valid.
  report.catalogPath = catalog[0] == '/' ? catalog : folder + "/" + catalog;
  out = std::move(report);
  return true;
}

}  // namespace platform
