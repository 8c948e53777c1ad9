// The document model and its form parser: one pass over the bytes, seven tag names known, the
// attributes of every tag read, everything else skipped, no entities decoded.
#include "CFGHtmlDocument.h"

#include <streambuf>

#include "UCOStringUtils.h"

namespace {

// Only A to Z change, whatever the locale is; digits, signs and bytes above 127 come back as they
// were.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Orders by the first byte that differs after folding; if one name is the start of the other, the
// shorter comes first. "ID" and "id" compare as equal, so a map holds one entry for both.
bool LessNoCaseAscii::operator()(const std::string& a, const std::string& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes above 127 sort after ASCII whether or not plain char is signed.
    const auto x = static_cast<unsigned char>(lowerAscii(a[i]));
    const auto y = static_cast<unsigned char>(lowerAscii(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

CFGHtmlElement::CFGHtmlElement(const char* kind, HtmlAttributes attributes)
    : kind_(kind), attributes_(std::move(attributes)) {}

bool CFGHtmlElement::getAttribute(const std::string& name, std::string& value) const {
  const auto found = attributes_.find(name);
  if (found == attributes_.end()) return false;
  value = found->second;
  return true;
}

CFGHtmlOption& CFGHtmlInput::addOption(HtmlAttributes attributes) {
  options_.push_back(std::make_unique<CFGHtmlOption>(std::move(attributes)));
  return *options_.back();
}

CFGHtmlInput& CFGHtmlForm::addField(HtmlAttributes attributes) {
  fields_.push_back(std::make_unique<CFGHtmlInput>(std::move(attributes)));
  return *fields_.back();
}

CFGHtmlForm& CFGHtmlDocument::addForm(HtmlAttributes attributes) {
  forms_.push_back(std::make_unique<CFGHtmlForm>(std::move(attributes)));
  return *forms_.back();
}

namespace {

constexpr int kEnd = -1;

// Bytes of the page one at a time, with one byte of put-back.
class ByteReader {
 public:
  // Reads from the stream's buffer directly, so the stream's own state flags are neither tested
  // nor set.
  explicit ByteReader(std::istream& input) : buffer_(input.rdbuf()) {}
  int next() {
    if (buffer_ == nullptr) return kEnd;
    const auto c = buffer_->sbumpc();
    // Widening through unsigned char keeps byte 0xFF at 255, apart from kEnd, which is -1.
    return c == std::streambuf::traits_type::eof() ? kEnd : static_cast<unsigned char>(c);
  }
  void putBack() {
    if (buffer_ != nullptr) buffer_->sungetc();
  }

 private:
  std::streambuf* buffer_;
};

bool isWhite(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Takes the byte already read and returns the first one that is not white; that byte is consumed
// too, so callers go on with c.
int skipWhite(ByteReader& in, int c) {
  while (c != kEnd && isWhite(c)) c = in.next();
  return c;
}

void store(HtmlAttributes& attributes, const std::string& name, const std::string& value) {
  attributes[name] = value;
}

// The next tag up to its ">": false at the end of the input, also inside a tag.
bool readTag(ByteReader& in, std::string& name, HtmlAttributes& attributes) {
  // Both name and attributes are added to, not reset, so the caller must hand them in empty.
  int c = in.next();
  while (c != kEnd && c != '<') c = in.next();
  if (c == kEnd) return false;
  c = skipWhite(in, in.next());
  if (c == kEnd) return false;
  // A slash is part of the name: "</form>" yields "/form", which is how parse tells closing tags
  // apart.
  while (c != kEnd && !isWhite(c) && c != '>') {
    name += lowerAscii(static_cast<char>(c));
    c = in.next();
  }
  if (c == kEnd) return false;
  // At the top of each round c is a byte taken but not yet used. Each round that goes on uses at
  // least one byte, so the loop ends.
  for (;;) {
    c = skipWhite(in, c);
    if (c == kEnd) return false;
    if (c == '>') return true;
    std::string attribute;
    while (c != kEnd && !isWhite(c) && c != '>' && c != '=') {
      attribute += lowerAscii(static_cast<char>(c));
      c = in.next();
    }
    if (c == kEnd) return false;
    c = skipWhite(in, c);
    if (c == kEnd) return false;
    if (c == '>') {
      // A bare name directly before ">" is kept: "<option selected>" stores selected with an empty
      // value, and getAttribute finds it.
      store(attributes, attribute, "");
      return true;
    }
    if (c != '=') continue;  // a name without a value, followed by another name: dropped
    c = skipWhite(in, in.next());
    if (c == kEnd) return false;
    std::string value;
    // Between double quotes, blanks and ">" belong to the value; without them either one ends it.
    if (c == '"') {
      c = in.next();
      while (c != kEnd && c != '"') {
        value += static_cast<char>(c);
        c = in.next();
      }
      if (c == kEnd) return false;
      c = in.next();
    } else {
      while (c != kEnd && !isWhite(c) && c != '>') {
        value += static_cast<char>(c);
        c = in.next();
      }
      if (c == kEnd) return false;
    }
    // Removes a matching pair of quotes still in the value: '7' loses its last byte, then its
    // first, and leaves 7. A lone quote matches itself and is gone after pop_back, hence the
    // second test for empty.
    if (!value.empty() && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
      value.pop_back();
      if (!value.empty()) value.erase(0, 1);
    }
    store(attributes, attribute, value);
  }
}

// The text after an option tag up to the next "<" (left for readTag), white-space runs as one
// blank, trimmed.
std::string readOptionText(ByteReader& in) {
  std::string text;
  bool previousWhite = false;
  for (int c = in.next(); c != kEnd; c = in.next()) {
    if (c == '<') {
      in.putBack();
      break;
    }
    if (isWhite(c)) {
      // Adds one blank for a whole run, line breaks included: "New", two blanks, "York" becomes
      // "New York".
      if (!previousWhite) text += ' ';
      previousWhite = true;
    } else {
      text += static_cast<char>(c);
      previousWhite = false;
    }
  }
  return UCOStringUtils::stripWhiteSpace(text, 3);
}

}  // namespace

// The two pointers remember the open form and selection list between tags. Both start as null, so
// a second parse never adds to a form left open by the first.
void CFGHtmlDocument::parse(std::istream& input) {
  ByteReader in(input);
  CFGHtmlForm* form = nullptr;
  CFGHtmlInput* selection = nullptr;
  std::string name;
  HtmlAttributes attributes;
  while (readTag(in, name, attributes)) {
    if (name == "form") {
      form = &addForm(attributes);
    } else if (name == "/form") {
      form = nullptr;
    } else if (name == "input") {
      if (form != nullptr) form->addField(attributes);
    } else if (name == "select") {
      if (form != nullptr) {
        // Set before addField, which copies the map; it replaces any type the page gave.
        attributes["type"] = "select";
        selection = &form->addField(attributes);
      }
    } else if (name == "/select") {
      selection = nullptr;
    } else if (name == "textarea") {
      if (form != nullptr) {
        attributes["type"] = "textarea";
        form->addField(attributes);
      }
    } else if (name == "option") {
      if (selection != nullptr) {
        CFGHtmlOption& option = selection->addOption(attributes);
        std::string ignored;
        // A present but empty value attribute counts as a value. Only without one is the text
        // used: "<option>Red</option>" gets the value "Red". With one, the text is skipped by the
        // next readTag.
        if (!option.getAttribute("value", ignored)) {
          const std::string text = readOptionText(in);
          if (!text.empty()) option.setAttribute("value", text);
        }
      }
    }
    // readTag appends to both, so leftovers would run into the next tag.
    name.clear();
    attributes.clear();
  }
}
