#pragma once
// A report file of the report product stand-in: UTF-8 text, one "key=value" per line.
//
//   # comment (a line whose first character other than blanks is "#")
//   catalog=sales.cat            the catalog, relative to the report's folder or absolute
//   title=Sales by region        optional
//   query=SELECT region, amount  the SQL over the catalog's data source; further query= lines
//   query=FROM sales             continue it on a new line
//   column=region|Region         a field of the query shown by default, with its title
//   field=amount|Amount          a field of the query not shown until a script adds it
//   prompt=region|North          a prompt with its default value; the query names it as {?region}
//                                and gets its value as a bound parameter
//
// Field names are identifiers (letters, digits, "_", not starting with a digit); scripts can name
// only these fields, so no text of a script ever becomes part of the SQL.
#include <string>
#include <vector>

namespace platform {

struct ReportField {
  std::string name;
  std::string title;
  bool shown = false;
};

struct ReportPrompt {
  std::string name;
  std::string value;
};

class ReportFile {
 public:
  // False with a message naming the line when the file cannot be read or is not well formed.
  static bool read(const std::string& path, ReportFile& out, std::string& error);
  static bool parse(const std::string& text, const std::string& folder, ReportFile& out, std::string& error);

  // The catalog's full path (resolved against the report's folder).
  std::string catalogPath;
  std::string title;
  std::string query;
  std::vector<ReportField> fields;  // in file order
  std::vector<ReportPrompt> prompts;

  const ReportPrompt* findPrompt(const std::string& name) const;
  // The query with each "{?name}" marker as "?", and the prompt names in marker order. False with
  // the problem when a marker is not closed or names no prompt.
  bool boundQuery(std::string& sql, std::vector<std::string>& promptNames, std::string& problem) const;

  // Null when the report has no field of that name (compared without regard to ASCII case).
  const ReportField* findField(const std::string& name) const;
};

}  // namespace platform
