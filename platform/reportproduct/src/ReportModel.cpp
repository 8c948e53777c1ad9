#include "platform/reportproduct/ReportModel.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "ICOErrorHandler.h"
#include "IFGCmdParser.h"
#include "IFGColumnTitleCmdHandler.h"
#include "IFGQueryCmdHandler.h"
#include "IFGReportCmdHandler.h"
#include "IFGReportObjectCmdHandler.h"
#include "ReportOdbc.h"
#include "ReportText.h"
#include "platform/module.h"

namespace platform {

using namespace reporttext;

namespace {

bool parseJustification(const std::string& text, ReportModel::Justification& out) {
  const std::string word = lower(trim(text));
  if (word == "left") out = ReportModel::Justification::Left;
  else if (word == "center" || word == "centre") out = ReportModel::Justification::Center;
  else if (word == "right") out = ReportModel::Justification::Right;
  else return false;
  return true;
}

bool isNumber(const std::string& text) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size();
}

std::string quoteIdentifier(const std::string& name) { return "q.\"" + name + "\""; }

// Collects the parser's error lines for RunScript's error text.
class ErrorLines final : public ICOErrorHandler {
 public:
  bool notify(const char* message, Severity, ICOErrorContext*) override {
    text += message;
    text += "\n";
    return true;
  }
  std::string text;
};

}  // namespace

// The four interfaces have members of the same name and signature, so each gets its own object.
class ReportModel::Handlers {
 public:
  explicit Handlers(ReportModel& model) : report(model), query(model), object(model), title(model) {}

  class Report final : public IFGReportCmdHandler {
   public:
    explicit Report(ReportModel& m) : m_(m) {}
    bool AddDataItem(const char* a, const char* b) override { return m_.addDataItem(a, b); }
    bool RemoveReportObject(const char* a) override { return m_.removeReportObject(a); }
    bool ApplyTemplate(const char*) override { return false; }
    bool SetPrimaryFrame(const char*) override { return false; }
    bool SetListInsertCursor(int n) override { return m_.setListInsertCursor(n); }

   private:
    ReportModel& m_;
  };
  class Query final : public IFGQueryCmdHandler {
   public:
    explicit Query(ReportModel& m) : m_(m) {}
    bool AddColumn(const char*, const char* a, const char* b) override { return m_.addColumn(a, b); }
    bool RemoveColumn(const char*, const char* a) override { return m_.removeColumn(a); }
    bool AndFilterBy(const char*, const char* a) override { return m_.addFilter(a, false); }
    bool OrFilterBy(const char*, const char* a) override { return m_.addFilter(a, true); }
    bool AndSummaryFilterBy(const char*, const char*) override { return false; }
    bool OrSummaryFilterBy(const char*, const char*) override { return false; }
    bool SortBy(const char*, const char* a, const char* b) override { return m_.sortBy(a, b); }
    bool GroupBy(const char*, const char*, const char*) override { return false; }
    bool SetMaxRows(const char*, int n) override { return m_.setMaxRows(n); }
    bool SetPromptValue(const char*, const char*, const char*) override { return false; }
    bool AssociateColumn(const char*, const char*, const char*) override { return false; }
    bool AddNamedCondition(const char*, const char*, const char*) override { return false; }

   private:
    ReportModel& m_;
  };
  class Object final : public IFGReportObjectCmdHandler {
   public:
    explicit Object(ReportModel& m) : m_(m) {}
    bool ApplyStyle(const char*, const char*) override { return false; }
    bool AddConditionalFormat(const char*, const char*, const char*) override { return false; }
    bool SetText(const char* n, const char* t) override { return m_.setObjectText(n, t); }
    bool VerticalAlign(const char*, const char*) override { return false; }
    bool HorizontalAlign(const char* n, const char* t) override { return m_.setObjectJustification(n, t); }
    bool HorizontalAlignToColumn(const char*, const char*, const char*) override { return false; }
    bool SetTextJustification(const char* n, const char* t) override { return m_.setObjectJustification(n, t); }

   private:
    ReportModel& m_;
  };
  class Title final : public IFGColumnTitleCmdHandler {
   public:
    explicit Title(ReportModel& m) : m_(m) {}
    bool SetText(const char* n, const char* t) override { return m_.setColumnTitle(n, t); }
    bool ApplyStyle(const char*, const char*) override { return false; }
    bool SetTextJustification(const char* n, const char* t) override { return m_.setColumnJustification(n, t); }

   private:
    ReportModel& m_;
  };

  Report report;
  Query query;
  Object object;
  Title title;
};

ReportModel::ReportModel(ReportFile report) : report_(std::move(report)) {
  title_ = report_.title;
  for (const ReportField& field : report_.fields) {
    if (field.shown) columns_.push_back(Column{field.name, field.title, Justification::Left});
  }
}

ReportModel::~ReportModel() = default;

std::string ReportModel::defaultParserPath() {
  return moduleFolder(reinterpret_cast<const void*>(&ReportModel::defaultParserPath)) + "libfgwCmdParser.so";
}

bool ReportModel::runScript(const std::string& parserPath, const std::string& script, std::string& errorText,
                            std::string& error) {
  Module parserModule;
  if (!parserModule.open(parserPath)) {
    error = "cannot load the script parser: " + parserModule.error();
    return false;
  }
  auto create = reinterpret_cast<FGCreateParserProc>(parserModule.symbol("CreateParser"));
  if (create == nullptr) {
    error = "the script parser has no CreateParser";
    return false;
  }
  ErrorLines lines;
  IFGCmdParser* parser = create(&lines);
  if (parser == nullptr) {
    error = "the script parser could not be made";
    return false;
  }
  Handlers handlers(*this);
  bool ok = true;
  try {
    parser->parse(script.c_str(), handlers.report, handlers.query, handlers.object, handlers.title);
  } catch (const std::exception& e) {
    error = std::string("the script stopped: ") + e.what();
    ok = false;
  } catch (...) {
    error = "the script stopped";
    ok = false;
  }
  parser->release();
  errorText = lines.text;
  return ok;
}

bool ReportModel::addDataItem(const std::string& label, const std::string& text) {
  if (trim(label).empty()) return false;
  for (DataItem& item : dataItems_) {
    if (equalsNoCase(item.label, label)) {
      item.text = text;
      item.shown = true;
      return true;
    }
  }
  dataItems_.push_back(DataItem{label, text, true});
  return true;
}

bool ReportModel::removeReportObject(const std::string& name) {
  if (equalsNoCase(name, "Title")) {
    titleShown_ = false;
    return true;
  }
  for (DataItem& item : dataItems_) {
    if (equalsNoCase(item.label, name)) {
      item.shown = false;
      return true;
    }
  }
  return removeColumn(name);
}

bool ReportModel::setListInsertCursor(int position) {
  if (position < 0 || static_cast<size_t>(position) > columns_.size()) return false;
  insertCursor_ = static_cast<size_t>(position);
  cursorSet_ = true;
  return true;
}

bool ReportModel::setObjectText(const std::string& name, const std::string& text) {
  if (equalsNoCase(name, "Title")) {
    title_ = text;
    titleShown_ = true;
    return true;
  }
  for (DataItem& item : dataItems_) {
    if (equalsNoCase(item.label, name)) {
      item.text = text;
      return true;
    }
  }
  return false;
}

bool ReportModel::setObjectJustification(const std::string& name, const std::string& text) {
  if (!equalsNoCase(name, "Title")) return false;
  return parseJustification(text, titleJustification_);
}

ReportModel::Column* ReportModel::findColumn(const std::string& field) {
  for (Column& column : columns_) {
    if (equalsNoCase(column.name, field)) return &column;
  }
  return nullptr;
}

bool ReportModel::addColumn(const std::string& field, const std::string& title) {
  const ReportField* known = report_.findField(trim(field));
  if (known == nullptr || findColumn(known->name) != nullptr) return false;
  Column column{known->name, trim(title).empty() ? known->title : title, Justification::Left};
  size_t at = cursorSet_ ? std::min(insertCursor_, columns_.size()) : columns_.size();
  columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(at), column);
  if (cursorSet_) insertCursor_ = at + 1;
  return true;
}

bool ReportModel::removeColumn(const std::string& field) {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!equalsNoCase(columns_[i].name, trim(field))) continue;
    columns_.erase(columns_.begin() + static_cast<std::ptrdiff_t>(i));
    if (cursorSet_ && insertCursor_ > i) --insertCursor_;
    return true;
  }
  return false;
}

bool ReportModel::addFilter(const std::string& condition, bool orWithPrevious) {
  const std::string text = trim(condition);
  size_t pos = 0;
  while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_')) ++pos;
  const ReportField* field = report_.findField(text.substr(0, pos));
  if (field == nullptr) return false;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  static const char* const kOperators[] = {"<=", ">=", "<>", "!=", "=", "<", ">"};
  std::string op;
  for (const char* candidate : kOperators) {
    if (text.compare(pos, std::char_traits<char>::length(candidate), candidate) == 0) {
      op = candidate;
      break;
    }
  }
  if (op.empty() && equalsNoCase(text.substr(pos, 4), "like") &&
      (pos + 4 == text.size() || text[pos + 4] == ' ' || text[pos + 4] == '\'')) {
    op = "LIKE";
  }
  if (op.empty()) return false;
  if (op == "!=") op = "<>";
  std::string value = trim(text.substr(pos + (op == "<>" && text[pos] == '!' ? 2 : op.size())));
  Filter filter{orWithPrevious && !filters_.empty(), field->name, op, value, false};
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    std::string inner;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
      inner += value[i];
      if (value[i] == '\'' && value[i + 1] == '\'' && i + 2 < value.size()) ++i;
    }
    filter.value = inner;
  } else {
    filter.numeric = op != "LIKE" && isNumber(value);
  }
  filters_.push_back(filter);
  return true;
}

bool ReportModel::sortBy(const std::string& field, const std::string& direction) {
  const ReportField* known = report_.findField(trim(field));
  if (known == nullptr) return false;
  const std::string word = lower(trim(direction));
  bool descending = false;
  if (word == "descending" || word == "desc") descending = true;
  else if (!(word.empty() || word == "ascending" || word == "asc")) return false;
  sortKeys_.push_back(SortKey{known->name, descending});
  return true;
}

bool ReportModel::setMaxRows(int rows) {
  if (rows < 0) return false;
  maxRows_ = rows;
  return true;
}

bool ReportModel::setColumnTitle(const std::string& field, const std::string& text) {
  Column* column = findColumn(trim(field));
  if (column == nullptr) return false;
  column->title = text;
  return true;
}

bool ReportModel::setColumnJustification(const std::string& field, const std::string& text) {
  Column* column = findColumn(trim(field));
  if (column == nullptr) return false;
  return parseJustification(text, column->justification);
}

std::string ReportModel::selectStatement() const {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += quoteIdentifier(columns_[i].name);
  }
  sql += " FROM (\n" + report_.query + "\n) q";
  if (!filters_.empty()) {
    std::string where;
    for (size_t i = 0; i < filters_.size(); ++i) {
      const Filter& f = filters_[i];
      const std::string term = quoteIdentifier(f.field) + " " + f.op + " ?";
      where = i == 0 ? term : "(" + where + (f.orWithPrevious ? " OR " : " AND ") + term + ")";
    }
    sql += " WHERE " + where;
  }
  for (size_t i = 0; i < sortKeys_.size(); ++i) {
    sql += i == 0 ? " ORDER BY " : ", ";
    sql += quoteIdentifier(sortKeys_[i].field) + (sortKeys_[i].descending ? " DESC" : " ASC");
  }
  return sql;
}

std::string ReportModel::connectionString(const std::string& dataSource, const std::string& userId,
                                          const std::string& password) {
  // Braces only where a value needs them: some drivers take a braced value literally.
  auto braced = [](const std::string& value) {
    const bool plain = value.find_first_of(";{}=") == std::string::npos && value == trim(value);
    if (plain) return value;
    std::string out = "{";
    for (char c : value) {
      out += c;
      if (c == '}') out += '}';
    }
    return out + "}";
  };
  std::string text = "DSN=" + braced(dataSource);
  if (!userId.empty()) text += ";UID=" + braced(userId);
  if (!password.empty()) text += ";PWD=" + braced(password);
  return text;
}

bool ReportModel::execute(const std::string& connectionString, std::string& error) {
  if (columns_.empty()) {
    error = "the report shows no columns";
    return false;
  }
  std::vector<OdbcValue> values;
  for (const Filter& f : filters_) values.push_back(OdbcValue{f.value, f.numeric});
  std::vector<std::vector<std::string>> rows;
  if (!runOdbcQuery(connectionString, selectStatement(), values, static_cast<size_t>(maxRows_), rows, error))
    return false;
  rows_ = std::move(rows);
  executed_ = true;
  return true;
}

}  // namespace platform
