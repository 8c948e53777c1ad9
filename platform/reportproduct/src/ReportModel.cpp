/*
 * Holds a report as a script shapes it and runs it through ODBC. runScript loads the parser
 * library, whose commands arrive at the Handlers objects and are forwarded to the model's methods;
 * these return false for a command they refuse. execute then has selectStatement build the SQL,
 * binds the values, applies the summary filters and stores rows, group values and cell styles.
 * selectStatement, execute and keepSummaryRows share one layout of result columns and one order of
 * markers, so a change to one must be carried to the others. Scripts run before execute, which
 * takes the model as it stands.
 */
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

// An unknown word leaves out untouched, so callers can pass a member of the model directly.
bool parseJustification(const std::string& text, ReportModel::Justification& out) {
  const std::string word = lower(trim(text));
  if (word == "left") out = ReportModel::Justification::Left;
  else if (word == "center" || word == "centre") out = ReportModel::Justification::Center;
  else if (word == "right") out = ReportModel::Justification::Right;
  else return false;
  return true;
}

// The whole text must be read by strtod: "12" and "1e3" pass, "12abc" does not. errno is cleared
// first because strtod sets it just on a range error, which rejects "1e999".
bool isNumber(const std::string& text) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size();
}

// q is the name selectStatement gives to the report's query. Quoted names keep their case in
// standard SQL, so callers pass the spelling of the report file rather than that of the script.
std::string quoteIdentifier(const std::string& name) { return "q.\"" + name + "\""; }

bool parseStyle(const std::string& text, ReportModel::Style& out) {
  const std::string word = lower(trim(text));
  if (word == "normal") out = ReportModel::Style::Normal;
  else if (word == "bold") out = ReportModel::Style::Bold;
  else if (word == "italic") out = ReportModel::Style::Italic;
  else if (word == "bolditalic") out = ReportModel::Style::BoldItalic;
  else return false;
  return true;
}

bool parseVertical(const std::string& text, ReportModel::VerticalAlignment& out) {
  const std::string word = lower(trim(text));
  if (word == "top") out = ReportModel::VerticalAlignment::Top;
  else if (word == "middle" || word == "center" || word == "centre") out = ReportModel::VerticalAlignment::Middle;
  else if (word == "bottom") out = ReportModel::VerticalAlignment::Bottom;
  else return false;
  return true;
}

// "=", "<>" (or "!="), "<", "<=", ">", ">=" at pos; "" when there is none.
std::string comparisonAt(const std::string& text, size_t pos) {
  // The two-character operators come first; otherwise "<= 5" would match "<" and leave "= 5" as
  // the value.
  static const char* const kOperators[] = {"<=", ">=", "<>", "!=", "=", "<", ">"};
  for (const char* candidate : kOperators) {
    if (text.compare(pos, std::char_traits<char>::length(candidate), candidate) == 0) return candidate;
  }
  return std::string();
}

// "field op value" as a filter: a known field, a comparison or LIKE, a quoted text or a bare value.
bool parseCondition(const ReportFile& report, const std::string& condition, ReportModel::Filter& out) {
  // "Amount >= 10" gives the field Amount, the operator ">=" and the value "10", marked as
  // numeric. out is written at the end, so a refused condition leaves it alone.
  const std::string text = trim(condition);
  size_t pos = 0;
  while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_')) ++pos;
  const ReportField* field = report.findField(text.substr(0, pos));
  if (field == nullptr) return false;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  std::string op = comparisonAt(text, pos);
  size_t length = op.size();
  // LIKE is accepted in any case, but it must be followed by a blank, a quote or the end, so that
  // a longer word starting with it is not taken for the operator.
  if (op.empty() && equalsNoCase(text.substr(pos, 4), "like") &&
      (pos + 4 == text.size() || text[pos + 4] == ' ' || text[pos + 4] == '\'')) {
    op = "LIKE";
    length = 4;
  }
  if (op.empty()) return false;
  // One spelling is kept from here on, the one standard SQL knows.
  if (op == "!=") op = "<>";
  std::string value = trim(text.substr(pos + length));
  ReportModel::Filter filter{false, field->name, op, value, false};
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    std::string inner;
    // Walks the text between the outer quotes and skips the second of two adjoining quotes:
    // 'O''Brien' becomes O'Brien.
    for (size_t i = 1; i + 1 < value.size(); ++i) {
      inner += value[i];
      if (value[i] == '\'' && value[i + 1] == '\'' && i + 2 < value.size()) ++i;
    }
    filter.value = inner;
  } else {
    // A quoted number such as '10' stays text, and so does any value compared with LIKE.
    filter.numeric = op != "LIKE" && isNumber(value);
  }
  out = filter;
  return true;
}

bool compareNumbers(double left, const std::string& op, double right) {
  if (op == "=") return left == right;
  if (op == "<>") return left != right;
  if (op == "<") return left < right;
  if (op == "<=") return left <= right;
  if (op == ">") return left > right;
  // What reaches this line is taken as ">=". Operators must therefore come from comparisonAt with
  // "!=" already changed to "<>".
  return left >= right;
}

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
  // The four objects refer to the model and keep no state of their own, so they need to live just
  // as long as the parse call that uses them.
  explicit Handlers(ReportModel& model) : report(model), query(model), object(model), title(model) {}

  // The arguments become std::string on the way to the model, so the parser must not pass a null
  // pointer to a forwarded parameter. The same holds for the other three classes.
  class Report final : public IFGReportCmdHandler {
   public:
    explicit Report(ReportModel& m) : m_(m) {}
    bool AddDataItem(const char* a, const char* b) override { return m_.addDataItem(a, b); }
    bool RemoveReportObject(const char* a) override { return m_.removeReportObject(a); }
    bool ApplyTemplate(const char* a) override { return m_.applyTemplate(a); }
    bool SetPrimaryFrame(const char* a) override { return m_.setPrimaryFrame(a); }
    bool SetListInsertCursor(int n) override { return m_.setListInsertCursor(n); }

   private:
    ReportModel& m_;
  };
  // The first argument of these commands is ignored, as the model has a single query. The And and
  // Or forms share one model method and differ in the flag passed.
  class Query final : public IFGQueryCmdHandler {
   public:
    explicit Query(ReportModel& m) : m_(m) {}
    bool AddColumn(const char*, const char* a, const char* b) override { return m_.addColumn(a, b); }
    bool RemoveColumn(const char*, const char* a) override { return m_.removeColumn(a); }
    bool AndFilterBy(const char*, const char* a) override { return m_.addFilter(a, false); }
    bool OrFilterBy(const char*, const char* a) override { return m_.addFilter(a, true); }
    bool AndSummaryFilterBy(const char*, const char* a) override { return m_.addSummaryFilter(a, false); }
    bool OrSummaryFilterBy(const char*, const char* a) override { return m_.addSummaryFilter(a, true); }
    bool SortBy(const char*, const char* a, const char* b) override { return m_.sortBy(a, b); }
    bool GroupBy(const char*, const char* a, const char* b) override { return m_.groupBy(a, b); }
    bool SetMaxRows(const char*, int n) override { return m_.setMaxRows(n); }
    bool SetPromptValue(const char*, const char* a, const char* b) override { return m_.setPromptValue(a, b); }
    bool AssociateColumn(const char*, const char* a, const char* b) override { return m_.associateColumn(a, b); }
    bool AddNamedCondition(const char*, const char* a, const char* b) override { return m_.addNamedCondition(a, b); }

   private:
    ReportModel& m_;
  };
  class Object final : public IFGReportObjectCmdHandler {
   public:
    explicit Object(ReportModel& m) : m_(m) {}
    bool ApplyStyle(const char* n, const char* t) override { return m_.applyObjectStyle(n, t); }
    bool AddConditionalFormat(const char* n, const char* a, const char* b) override {
      return m_.addConditionalFormat(n, a, b);
    }
    bool SetText(const char* n, const char* t) override { return m_.setObjectText(n, t); }
    bool VerticalAlign(const char* n, const char* t) override { return m_.setVerticalAlign(n, t); }
    bool HorizontalAlign(const char* n, const char* t) override { return m_.setObjectJustification(n, t); }
    bool HorizontalAlignToColumn(const char* n, const char* a, const char* b) override {
      return m_.alignToColumn(n, a, b);
    }
    // Handled exactly like HorizontalAlign: both set the justification of the object's text.
    bool SetTextJustification(const char* n, const char* t) override { return m_.setObjectJustification(n, t); }

   private:
    ReportModel& m_;
  };
  // These commands name a column by its field and change its heading, whereas ApplyStyle of Object
  // changes the column's cells.
  class Title final : public IFGColumnTitleCmdHandler {
   public:
    explicit Title(ReportModel& m) : m_(m) {}
    bool SetText(const char* n, const char* t) override { return m_.setColumnTitle(n, t); }
    bool ApplyStyle(const char* n, const char* t) override { return m_.applyColumnTitleStyle(n, t); }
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
    // Hidden fields are left out here but stay known to the report, so scripts can filter, sort,
    // group or sum by them or add them as columns. Name and source start out equal;
    // associateColumn can separate them.
    if (field.shown) columns_.push_back(Column{field.name, field.title, Justification::Left, field.name});
  }
}

ReportModel::~ReportModel() = default;

std::string ReportModel::defaultParserPath() {
  // The function's own address identifies the module that holds this code, so the parser is looked
  // for beside that module and not in the working directory. The file name is appended directly,
  // so the folder has to end in a slash.
  return moduleFolder(reinterpret_cast<const void*>(&ReportModel::defaultParserPath)) + "libfgwCmdParser.so";
}

// Errors the parser reports go to errorText and do not make the result false. False with error set
// means that the parser could not be loaded or made, or that an exception ended the script.
bool ReportModel::runScript(const std::string& parserPath, const std::string& script, std::string& errorText,
                            std::string& error) {
  // The parser's code lives in this module, so it has to stay open until release has returned.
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
  // The parser is given this object's address when it is created, so lines must outlive it.
  ErrorLines lines;
  IFGCmdParser* parser = create(&lines);
  if (parser == nullptr) {
    error = "the script parser could not be made";
    return false;
  }
  Handlers handlers(*this);
  bool ok = true;
  // Exceptions are caught here so that the parser is released on this path too. Commands carried
  // out before the exception stay in effect; nothing is rolled back.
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

// A label already in use, ignoring case, gets the new text and is shown again. It keeps its place
// and its layout.
bool ReportModel::addDataItem(const std::string& label, const std::string& text) {
  if (trim(label).empty()) return false;
  for (DataItem& item : dataItems_) {
    if (equalsNoCase(item.label, label)) {
      item.text = text;
      item.shown = true;
      return true;
    }
  }
  dataItems_.push_back(DataItem{label, text, true, Layout{}});
  return true;
}

// The name is tried as the title, then as a data item, then as a column. Items are hidden rather
// than erased, so a data item keeps hiding a column of the same name even after its own removal.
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

// Positions run from 0, before the first column, to the number of columns, after the last one.
bool ReportModel::setListInsertCursor(int position) {
  if (position < 0 || static_cast<size_t>(position) > columns_.size()) return false;
  insertCursor_ = static_cast<size_t>(position);
  cursorSet_ = true;
  return true;
}

// Setting the title's text also shows a removed title again, while a removed data item stays
// hidden until addDataItem names it. Column headings are not reached from here.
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

// Looks for the column's own name, not for the field its data comes from. The pointer is valid
// until columns_ gains or loses an element.
ReportModel::Column* ReportModel::findColumn(const std::string& field) {
  for (Column& column : columns_) {
    if (equalsNoCase(column.name, field)) return &column;
  }
  return nullptr;
}

// A field can be shown once; adding it again is refused. A blank title falls back to the one in
// the report file.
bool ReportModel::addColumn(const std::string& field, const std::string& title) {
  const ReportField* known = report_.findField(trim(field));
  if (known == nullptr || findColumn(known->name) != nullptr) return false;
  Column column{known->name, trim(title).empty() ? known->title : title, Justification::Left, known->name};
  // applyTemplate restyles the columns present at that time, so a column added later takes its
  // heading style from the remembered template.
  column.titleStyle = template_ == "Plain" ? Style::Normal : Style::Bold;
  size_t at = cursorSet_ ? std::min(insertCursor_, columns_.size()) : columns_.size();
  columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(at), column);
  // The cursor moves past the new column so that successive additions keep their order: with
  // columns A, C and the cursor at 1, adding X and then Y gives A, X, Y, C.
  if (cursorSet_) insertCursor_ = at + 1;
  return true;
}

bool ReportModel::removeColumn(const std::string& field) {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!equalsNoCase(columns_[i].name, trim(field))) continue;
    columns_.erase(columns_.begin() + static_cast<std::ptrdiff_t>(i));
    // Removing a column before the cursor shifts the rest left, so the cursor follows: from 2 it
    // goes to 1 when column 0 is removed.
    if (cursorSet_ && insertCursor_ > i) --insertCursor_;
    return true;
  }
  return false;
}

bool ReportModel::addFilter(const std::string& condition, bool orWithPrevious) {
  Filter filter;
  if (!parseCondition(report_, condition, filter)) return false;
  // The first filter has nothing to be joined to, so OR on it has no effect.
  filter.orWithPrevious = orWithPrevious && !filters_.empty();
  filters_.push_back(filter);
  return true;
}

// Keys add up in the order of the calls, and the first one ranks highest after the group. The
// field need not be shown.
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

// 0 means no limit. With summary filters the limit counts the rows that pass them.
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

// Taken from the report's field and not from a column, because the group's field need not be
// shown.
std::string ReportModel::groupTitle() const {
  const ReportField* field = report_.findField(group_.field);
  return field == nullptr ? std::string() : field->title;
}

// A value set by the script wins over the one in the report file. Null means the prompt is not
// declared.
const std::string* ReportModel::promptValue(const std::string& name) const {
  for (const ReportPrompt& prompt : promptValues_) {
    if (equalsNoCase(prompt.name, name)) return &prompt.value;
  }
  const ReportPrompt* declared = report_.findPrompt(name);
  return declared == nullptr ? nullptr : &declared->value;
}

bool ReportModel::setPromptValue(const std::string& prompt, const std::string& value) {
  const ReportPrompt* declared = report_.findPrompt(trim(prompt));
  if (declared == nullptr) return false;
  for (ReportPrompt& set : promptValues_) {
    // An exact comparison is enough, as the stored name was copied from the same declaration.
    if (set.name == declared->name) {
      set.value = value;
      return true;
    }
  }
  promptValues_.push_back(ReportPrompt{declared->name, value});
  return true;
}

// The column keeps its name and heading but takes its data from another field. If A is associated
// with B, the statement selects B, while later commands still address the column as A.
bool ReportModel::associateColumn(const std::string& column, const std::string& field) {
  Column* shown = findColumn(trim(column));
  const ReportField* known = report_.findField(trim(field));
  if (shown == nullptr || known == nullptr) return false;
  shown->source = known->name;
  return true;
}

const ReportModel::NamedCondition* ReportModel::findCondition(const std::string& name) const {
  for (const NamedCondition& condition : conditions_) {
    if (equalsNoCase(condition.name, name)) return &condition;
  }
  return nullptr;
}

// A name cannot be defined twice. Conditional formats store the name, and it is looked up without
// a null test when the report runs, so a condition must stay in place once added.
bool ReportModel::addNamedCondition(const std::string& name, const std::string& condition) {
  const std::string key = trim(name);
  Filter filter;
  if (key.empty() || findCondition(key) != nullptr || !parseCondition(report_, condition, filter)) return false;
  conditions_.push_back(NamedCondition{key, filter});
  return true;
}

// One group is supported, and a second call is refused rather than replacing the first.
bool ReportModel::groupBy(const std::string& field, const std::string& direction) {
  const ReportField* known = report_.findField(trim(field));
  if (known == nullptr || !group_.field.empty()) return false;
  const std::string word = lower(trim(direction));
  bool descending = false;
  if (word == "descending" || word == "desc") descending = true;
  else if (!(word.empty() || word == "ascending" || word == "asc")) return false;
  group_ = SortKey{known->name, descending};
  return true;
}

// Takes "count >= 5" or "sum(Amount) > 100". An empty sumField marks the count form.
bool ReportModel::addSummaryFilter(const std::string& condition, bool orWithPrevious) {
  const std::string text = trim(condition);
  SummaryFilter filter;
  size_t pos = 0;
  if (equalsNoCase(text.substr(0, 5), "count")) {
    pos = 5;
  } else if (equalsNoCase(text.substr(0, 4), "sum(")) {
    const size_t close = text.find(')');
    if (close == std::string::npos) return false;
    const ReportField* field = report_.findField(trim(text.substr(4, close - 4)));
    if (field == nullptr) return false;
    filter.sumField = field->name;
    pos = close + 1;
  } else {
    return false;
  }
  while (pos < text.size() && text[pos] == ' ') ++pos;
  filter.op = comparisonAt(text, pos);
  if (filter.op.empty()) return false;
  const std::string value = trim(text.substr(pos + filter.op.size()));
  if (filter.op == "!=") filter.op = "<>";
  // Unlike an ordinary filter, a summary filter has no text form: its value must be a number.
  if (!isNumber(value)) return false;
  filter.value = std::strtod(value.c_str(), nullptr);
  filter.orWithPrevious = orWithPrevious && !summaryFilters_.empty();
  summaryFilters_.push_back(filter);
  return true;
}

// Resets the styles of the title, the headings, the cells and the data items, so a script has to
// apply its own styles after the template. Alignments are left as they are.
bool ReportModel::applyTemplate(const std::string& name) {
  const std::string word = lower(trim(name));
  if (word != "standard" && word != "plain") return false;
  template_ = word == "plain" ? "Plain" : "Standard";
  const Style strong = word == "plain" ? Style::Normal : Style::Bold;
  titleLayout_.style = strong;
  for (Column& column : columns_) {
    column.titleStyle = strong;
    column.cellStyle = Style::Normal;
  }
  for (DataItem& item : dataItems_) item.layout.style = Style::Normal;
  return true;
}

bool ReportModel::setPrimaryFrame(const std::string& name) {
  if (!equalsNoCase(trim(name), "List")) return false;
  primaryFrame_ = "List";
  return true;
}

// Covers the title and the data items. On null the style and vertical alignment methods go on to
// look for a column of that name.
ReportModel::Layout* ReportModel::findLayout(const std::string& object) {
  if (equalsNoCase(object, "Title")) return &titleLayout_;
  for (DataItem& item : dataItems_) {
    if (equalsNoCase(item.label, object)) return &item.layout;
  }
  return nullptr;
}

bool ReportModel::applyObjectStyle(const std::string& object, const std::string& style) {
  Style parsed;
  if (!parseStyle(style, parsed)) return false;
  if (Layout* layout = findLayout(object)) {
    layout->style = parsed;
    return true;
  }
  Column* column = findColumn(trim(object));
  if (column == nullptr) return false;
  column->cellStyle = parsed;
  return true;
}

bool ReportModel::setVerticalAlign(const std::string& object, const std::string& alignment) {
  VerticalAlignment parsed;
  if (!parseVertical(alignment, parsed)) return false;
  if (Layout* layout = findLayout(object)) {
    layout->vertical = parsed;
    return true;
  }
  Column* column = findColumn(trim(object));
  if (column == nullptr) return false;
  column->vertical = parsed;
  return true;
}

bool ReportModel::alignToColumn(const std::string& object, const std::string& column,
                                const std::string& justification) {
  Layout* layout = findLayout(object);
  const Column* target = findColumn(trim(column));
  Justification parsed;
  if (layout == nullptr || target == nullptr || !parseJustification(justification, parsed)) return false;
  // The name is stored rather than the pointer, since columns may move or disappear later in the
  // script.
  layout->alignColumn = target->name;
  layout->columnJustification = parsed;
  return true;
}

// The column and the condition must exist already, so the order of commands in a script matters.
bool ReportModel::addConditionalFormat(const std::string& column, const std::string& condition,
                                       const std::string& style) {
  const Column* target = findColumn(trim(column));
  const NamedCondition* named = findCondition(trim(condition));
  Style parsed;
  if (target == nullptr || named == nullptr || !parseStyle(style, parsed)) return false;
  formats_.push_back(ConditionalFormat{target->name, named->name, parsed});
  return true;
}

bool ReportModel::applyColumnTitleStyle(const std::string& field, const std::string& style) {
  Column* column = findColumn(trim(field));
  return column != nullptr && parseStyle(style, column->titleStyle);
}

// With column A, group G and a filter on B the result has the shape SELECT q."A", q."G" FROM
// (query) q WHERE q."B" = ? ORDER BY q."G" ASC. Values appear as markers, which execute fills in
// the order they occur in this text.
std::string ReportModel::selectStatement() const {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += quoteIdentifier(columns_[i].source);
  }
  // Hidden values after the shown columns: the group's field, the summed fields, the formats'
  // conditions.
  if (!group_.field.empty()) sql += ", " + quoteIdentifier(group_.field);
  for (const SummaryFilter& f : summaryFilters_) {
    if (!f.sumField.empty()) sql += ", " + quoteIdentifier(f.sumField);
  }
  for (const ConditionalFormat& format : formats_) {
    const Filter& c = findCondition(format.condition)->condition;
    // The database evaluates the condition, and the row carries the outcome as 1 or 0. A
    // comparison with NULL is not true in SQL, so it gives 0.
    sql += ", CASE WHEN " + quoteIdentifier(c.field) + " " + c.op + " ? THEN 1 ELSE 0 END";
  }
  std::string query;
  std::vector<std::string> prompts;
  std::string problem;
  report_.boundQuery(query, prompts, problem);  // checked when the report file was read
  sql += " FROM (\n" + query + "\n) q";
  if (!filters_.empty()) {
    std::string where;
    // Brackets make the filters apply from left to right: A, OR B, AND C gives ((A OR B) AND C).
    // Without them SQL would bind B AND C first.
    for (size_t i = 0; i < filters_.size(); ++i) {
      const Filter& f = filters_[i];
      const std::string term = quoteIdentifier(f.field) + " " + f.op + " ?";
      where = i == 0 ? term : "(" + where + (f.orWithPrevious ? " OR " : " AND ") + term + ")";
    }
    sql += " WHERE " + where;
  }
  std::vector<SortKey> order;
  // The group's field sorts first so that the rows of a group are adjacent, which keepSummaryRows
  // relies on.
  if (!group_.field.empty()) order.push_back(group_);
  order.insert(order.end(), sortKeys_.begin(), sortKeys_.end());
  for (size_t i = 0; i < order.size(); ++i) {
    sql += i == 0 ? " ORDER BY " : ", ";
    sql += quoteIdentifier(order[i].field) + (order[i].descending ? " DESC" : " ASC");
  }
  return sql;
}

std::string ReportModel::connectionString(const std::string& dataSource, const std::string& userId,
                                          const std::string& password) {
  // Braces only where a value needs them: some drivers take a braced value literally.
  auto braced = [](const std::string& value) {
    // Blanks at either end also call for braces, as they could otherwise be lost.
    const bool plain = value.find_first_of(";{}=") == std::string::npos && value == trim(value);
    if (plain) return value;
    std::string out = "{";
    for (char c : value) {
      out += c;
      // A closing brace inside the value is doubled so that it does not end it: a;b} becomes
      // {a;b}}}.
      if (c == '}') out += '}';
    }
    return out + "}";
  };
  std::string text = "DSN=" + braced(dataSource);
  if (!userId.empty()) text += ";UID=" + braced(userId);
  if (!password.empty()) text += ";PWD=" + braced(password);
  return text;
}

// Keeps or drops whole groups. With group values A, A, B and the filter "count >= 2", A has 2 rows
// and stays, while B has 1 and goes. firstSum is the index of the first summed value in a row.
bool ReportModel::keepSummaryRows(std::vector<std::vector<std::string>>& rows, size_t firstSum) const {
  const bool grouped = !group_.field.empty();
  const size_t groupIndex = columns_.size();
  std::vector<std::vector<std::string>> kept;
  size_t begin = 0;
  while (begin < rows.size()) {
    size_t end = begin + 1;
    while (grouped && end < rows.size() && rows[end][groupIndex] == rows[begin][groupIndex]) ++end;
    // Without a group the whole result is judged as one, so all rows stay or none do.
    if (!grouped) end = rows.size();
    bool keep = true;
    // This index advances for sum filters alone, because a count filter has no value in the row.
    size_t sumIndex = firstSum;
    for (size_t i = 0; i < summaryFilters_.size(); ++i) {
      const SummaryFilter& f = summaryFilters_[i];
      double total = static_cast<double>(end - begin);
      if (!f.sumField.empty()) {
        total = 0;
        // strtod gives 0 for text that does not start with a number, so an empty value adds
        // nothing.
        for (size_t r = begin; r < end; ++r) total += std::strtod(rows[r][sumIndex].c_str(), nullptr);
        ++sumIndex;
      }
      const bool holds = compareNumbers(total, f.op, f.value);
      // Joined from left to right, in the same way as the bracketed WHERE filters.
      keep = i == 0 ? holds : f.orWithPrevious ? (keep || holds) : (keep && holds);
    }
    if (keep) {
      for (size_t r = begin; r < end; ++r) kept.push_back(std::move(rows[r]));
    }
    begin = end;
  }
  rows = std::move(kept);
  return true;
}

bool ReportModel::execute(const std::string& connectionString, std::string& error) {
  if (columns_.empty()) {
    error = "the report shows no columns";
    return false;
  }
  // Markers in statement order: the formats' conditions, the prompts, the filters.
  std::vector<OdbcValue> values;
  for (const ConditionalFormat& format : formats_) {
    const Filter& c = findCondition(format.condition)->condition;
    values.push_back(OdbcValue{c.value, c.numeric});
  }
  std::string query;
  std::vector<std::string> prompts;
  if (!report_.boundQuery(query, prompts, error)) return false;
  // promptValue cannot be null here, since boundQuery lists declared prompts. Their values are
  // passed as text.
  for (const std::string& prompt : prompts) values.push_back(OdbcValue{*promptValue(prompt), false});
  for (const Filter& f : filters_) values.push_back(OdbcValue{f.value, f.numeric});
  // Summary filters need every row of a group before the limit applies.
  const size_t fetchLimit = summaryFilters_.empty() ? static_cast<size_t>(maxRows_) : 0;
  std::vector<std::vector<std::string>> rows;
  if (!runOdbcQuery(connectionString, selectStatement(), values, fetchLimit, rows, error)) return false;
  const bool grouped = !group_.field.empty();
  // With 3 columns, a group, one sum filter and two formats, the group value is at 3, the sum at 4
  // and the format flags at 5 and 6, so a row needs 7 values.
  const size_t firstSum = columns_.size() + (grouped ? 1 : 0);
  size_t sums = 0;
  for (const SummaryFilter& f : summaryFilters_) sums += f.sumField.empty() ? 0 : 1;
  const size_t firstFormat = firstSum + sums;
  for (const auto& row : rows) {
    if (row.size() < firstFormat + formats_.size()) {
      error = "the report's query gave fewer values than asked for";
      return false;
    }
  }
  if (!summaryFilters_.empty()) keepSummaryRows(rows, firstSum);
  // The limit counts rows and not groups, so it can cut the last group short.
  if (maxRows_ > 0 && rows.size() > static_cast<size_t>(maxRows_)) rows.resize(static_cast<size_t>(maxRows_));
  // Nothing below this point can return false, so a failed run leaves the earlier results in
  // place. rows_, rowGroups_ and cellStyles_ run in parallel, with one entry per row.
  rowGroups_.clear();
  cellStyles_.clear();
  for (auto& row : rows) {
    rowGroups_.push_back(grouped ? row[columns_.size()] : std::string());
    std::vector<Style> styles;
    for (const Column& column : columns_) styles.push_back(column.cellStyle);
    for (size_t k = 0; k < formats_.size(); ++k) {
      if (row[firstFormat + k] != "1") continue;
      for (size_t c = 0; c < columns_.size(); ++c) {
        // Formats are applied in the order they were added, so a later one wins on the same cell.
        // A format whose column has been removed matches nothing.
        if (columns_[c].name == formats_[k].column) styles[c] = formats_[k].style;
      }
    }
    cellStyles_.push_back(std::move(styles));
    // Drops the hidden values, which must wait until the group value and the flags have been read.
    row.resize(columns_.size());
  }
  rows_ = std::move(rows);
  executed_ = true;
  return true;
}

}  // namespace platform
