#pragma once
// The document model the form parser fills: forms, their fields, the options of selection lists,
// each with its attributes. It only grows, and its elements never move, so pointers into it stay
// valid while the document lives.
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Names compare without regard to the case of ASCII letters.
struct LessNoCaseAscii {
  bool operator()(const std::string& a, const std::string& b) const;
};

using HtmlAttributes = std::map<std::string, std::string, LessNoCaseAscii>;

class CFGHtmlElement {
 public:
  CFGHtmlElement(const char* kind, HtmlAttributes attributes);
  virtual ~CFGHtmlElement() = default;

  // Found ignoring ASCII case: value receives a copy. Not found: false, value unchanged.
  bool getAttribute(const std::string& name, std::string& value) const;
  void setAttribute(const std::string& name, const std::string& value) { attributes_[name] = value; }
  const HtmlAttributes& attributes() const { return attributes_; }
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
  HtmlAttributes attributes_;
};

class CFGHtmlOption : public CFGHtmlElement {
 public:
  explicit CFGHtmlOption(HtmlAttributes attributes) : CFGHtmlElement("option", std::move(attributes)) {}
};

class CFGHtmlInput : public CFGHtmlElement {
 public:
  explicit CFGHtmlInput(HtmlAttributes attributes) : CFGHtmlElement("input", std::move(attributes)) {}
  const std::vector<std::unique_ptr<CFGHtmlOption>>& options() const { return options_; }
  CFGHtmlOption& addOption(HtmlAttributes attributes);

 private:
  std::vector<std::unique_ptr<CFGHtmlOption>> options_;
};

class CFGHtmlForm : public CFGHtmlElement {
 public:
  explicit CFGHtmlForm(HtmlAttributes attributes) : CFGHtmlElement("form", std::move(attributes)) {}
  const std::vector<std::unique_ptr<CFGHtmlInput>>& fields() const { return fields_; }
  CFGHtmlInput& addField(HtmlAttributes attributes);

 private:
  std::vector<std::unique_ptr<CFGHtmlInput>> fields_;
};

class CFGHtmlDocument {
 public:
  const std::vector<std::unique_ptr<CFGHtmlForm>>& forms() const { return forms_; }
  CFGHtmlForm& addForm(HtmlAttributes attributes);

  // Reads the stream to its end and appends the forms, fields and options it finds. Malformed
  // input is skipped, never an error; a tag cut off by the end of the input is dropped.
  void parse(std::istream& input);

 private:
  std::vector<std::unique_ptr<CFGHtmlForm>> forms_;
};
