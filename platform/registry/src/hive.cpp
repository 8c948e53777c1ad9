// The text form of a hive. A person can read and, with care, edit it:
//
//   # comment lines start with '#' or ';'; blank lines are ignored
//   [SOFTWARE\Kestrin\Base\Rendition Locations]
//   "Programs"=sz:"/opt/fieldgate/programs/"
//   ""=sz:"the key's default value"
//   "Path"=expand_sz:"%HOME%/reports"
//   "Max Request Body"=dword:1048576
//   "Network Order"=dword_be:1
//   "Application Folders"=multi_sz:"/srv/apps","/srv/more apps"
//   "Blob"=binary:00ff10
//   "Odd"=hex(11):0102
//
// A section names a key by its path below the hive; "[]" is the hive itself. Every key has its own
// section, even without values, so empty keys survive. In key names the bytes below 0x20, 0x7F and
// '%' are written as %HH. Value names and strings are quoted with the escapes \\ \" \n \r \t and
// \xHH (any other byte below 0x20 and 0x7F); other bytes, UTF-8 included, stand as they are.
// dword and dword_be hold a decimal number (the data is four bytes, little- or big-endian);
// multi_sz is a comma-separated list of strings (the data holds each followed by one NUL);
// binary is two hex digits per byte. A value whose data does not fit its type's form (a dword of
// three bytes, a multi_sz without its last NUL) and a value of any other type are written as
// hex(<type number>) with its bytes, so nothing is ever lost. Sections are written depth first,
// subkeys sorted by name without regard to case; values in the order they were first set. The
// first line, a comment, carries the generation that ties the hive to its log (see registry.cpp).
//
// A change in the log is one line too: the key's path quoted like a string, then for a value its
// line as above (create "A\\B", delete "A\\B", set "A\\B" "v"=dword:1, unset "A\\B" "v").
#include "hive.h"

#include <algorithm>
#include <cctype>

namespace platform::hive {

namespace {

// Folds the 26 ASCII capitals without asking the locale, so the order of names does not depend on
// the machine's settings. UTF-8 bytes pass through unchanged.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const char kHex[] = "0123456789abcdef";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes an unsigned char because a UTF-8 byte held in a signed char would be negative and pass the
// test c < 0x20.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

void appendHexByte(std::string& out, unsigned char byte) {
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0f];
}

// The '%' is escaped along with the control bytes so that decodeKeyName can tell an escape from a
// literal percent sign: "50%" becomes "50%25". Escaping the newline keeps a section header on one
// line.
std::string encodeKeyName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (isControl(c) || c == '%') {
      out += '%';
      appendHexByte(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Undoes encodeKeyName and accepts hex digits of either case. On false, out holds whatever was
// decoded before the bad escape.
bool decodeKeyName(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist: in "A%4" the '%' is at index 1 and 1 + 2 reaches the size 3, so the
    // text is refused.
    if (i + 2 >= text.size()) return false;
    const int high = hexDigit(text[i + 1]);
    const int low = hexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// The quotes and newlines inside the text are escaped, so the result stays on one line and
// takeQuoted can find the closing quote.
void appendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (isControl(c)) {
          out += "\\x";
          appendHexByte(out, c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void appendHexBytes(std::string& out, const std::vector<uint8_t>& data) {
  for (uint8_t byte : data) appendHexByte(out, byte);
}

// Builds the number from its most significant byte down; data must hold at least four bytes, which
// appendValue checks first. Little-endian 00 00 10 00 is read from index 3 to 0 and gives
// 0x00100000, or 1048576.
uint32_t dwordOf(const std::vector<uint8_t>& data, bool bigEndian) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t byte = data[static_cast<size_t>(bigEndian ? i : 3 - i)];
    value = (value << 8) | byte;
  }
  return value;
}

// The inverse of dwordOf: i counts from the least significant byte, so the value 1 becomes 01 00
// 00 00, or 00 00 00 01 when bigEndian is set.
std::vector<uint8_t> bytesOfDword(uint32_t value, bool bigEndian) {
  std::vector<uint8_t> data(4);
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<uint8_t>(value >> (8 * i));
    data[static_cast<size_t>(bigEndian ? 3 - i : i)] = byte;
  }
  return data;
}

// Writes the line that parseValueLine reads back, without a newline, since changeText uses it
// inside a log line too. A break out of the switch leads to the hex form at the end; the readable
// forms return.
void appendValue(std::string& out, const NamedValue& entry) {
  const Registry::Value& value = entry.value;
  const std::vector<uint8_t>& data = value.data;
  appendQuoted(out, entry.name);
  out += '=';
  const std::string text(data.begin(), data.end());
  switch (value.type) {
    case Registry::REG_SZ:
      out += "sz:";
      appendQuoted(out, text);
      return;
    case Registry::REG_EXPAND_SZ:
      out += "expand_sz:";
      appendQuoted(out, text);
      return;
    case Registry::REG_DWORD:
    case Registry::REG_DWORD_BIG_ENDIAN:
      // dwordOf reads four bytes, so another length goes to the hex form: a three-byte REG_DWORD
      // is written as hex(4) with its three bytes.
      if (data.size() != 4) break;
      out += value.type == Registry::REG_DWORD ? "dword:" : "dword_be:";
      out += std::to_string(dwordOf(data, value.type == Registry::REG_DWORD_BIG_ENDIAN));
      return;
    case Registry::REG_MULTI_SZ: {
      // The loop below relies on a final NUL. Without one the last find would give npos, npos + 1
      // would wrap to 0, and the loop would start over without end. Empty data is allowed and
      // writes an empty list.
      if (!data.empty() && data.back() != 0) break;
      out += "multi_sz:";
      size_t start = 0;
      while (start < text.size()) {
        const size_t end = text.find('\0', start);
        // The data "a", NUL, "b", NUL is cut at 1 and 3, giving "a","b". As start is 0 just for
        // the first string, an empty first string still gets its comma after it.
        if (start != 0) out += ',';
        appendQuoted(out, text.substr(start, end - start));
        start = end + 1;
      }
      return;
    }
    case Registry::REG_BINARY:
      out += "binary:";
      appendHexBytes(out, data);
      return;
    default:
      break;
  }
  // The type number is kept in the text, so a value with an unknown type or ill-fitting data comes
  // back with the same type and bytes.
  out += "hex(" + std::to_string(value.type) + "):";
  appendHexBytes(out, data);
}

// path is already encoded and is written as it stands; each recursion adds one encoded name to it.
// The parent is written before its subkeys.
void appendKey(std::string& out, const Key& key, const std::string& path) {
  // The root gets its "[]" section just when it has values. Other keys are written even when
  // empty, or they would vanish on the next parse.
  if (!path.empty() || !key.values.empty()) {
    out += "\n[" + path + "]\n";
    for (const NamedValue& entry : key.values) {
      appendValue(out, entry);
      out += '\n';
    }
  }
  for (const auto& [name, child] : key.subkeys) {
    const std::string encoded = encodeKeyName(child->name);
    appendKey(out, *child, path.empty() ? encoded : path + "\\" + encoded);
  }
}

// Reads the parts of one value line from left to right; every reader returns false on bad text.
class Cursor {
 public:
  // Keeps a reference, not a copy, so the string must outlive the cursor; a temporary must not be
  // passed.
  explicit Cursor(const std::string& text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }
  size_t remaining() const { return text_.size() - pos_; }
  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool take(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool takeWord(std::string& word) {
    const size_t start = pos_;
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
      ++pos_;
    word = text_.substr(start, pos_ - start);
    return !word.empty();
  }
  // Fails when there is no digit or the number passes 32 bits: 4294967295 is accepted, 4294967296
  // is not. The check runs after each digit, so the 64-bit accumulator cannot overflow.
  bool takeNumber(uint32_t& number) {
    uint64_t value = 0;
    const size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      value = value * 10 + static_cast<uint64_t>(text_[pos_] - '0');
      if (value > UINT32_MAX) return false;
      ++pos_;
    }
    number = static_cast<uint32_t>(value);
    return pos_ > start;
  }
  // Reads from the opening quote through the closing one, resolving escapes into out. It fails on
  // an unknown escape or when the text ends before the closing quote.
  bool takeQuoted(std::string& out) {
    out.clear();
    if (!take('"')) return false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
          if (pos_ + 1 >= text_.size()) return false;
          const int high = hexDigit(text_[pos_]);
          const int low = hexDigit(text_[pos_ + 1]);
          if (high < 0 || low < 0) return false;
          out += static_cast<char>(high * 16 + low);
          pos_ += 2;
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  // Stops at the first character that is not a hex digit and still returns true; the caller's
  // atEnd check rejects what is left. An odd number of digits fails.
  bool takeHexBytes(std::vector<uint8_t>& data) {
    data.clear();
    while (pos_ < text_.size() && hexDigit(text_[pos_]) >= 0) {
      if (pos_ + 1 >= text_.size() || hexDigit(text_[pos_ + 1]) < 0) return false;
      data.push_back(static_cast<uint8_t>(hexDigit(text_[pos_]) * 16 + hexDigit(text_[pos_ + 1])));
      pos_ += 2;
    }
    return true;
  }

 private:
  const std::string& text_;
  size_t pos_ = 0;
};

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Reads the part after the type word into type and bytes, mirroring the forms appendValue writes.
// An unknown type word fails.
bool parseData(Cursor& cursor, const std::string& type, Registry::Value& value) {
  if (type == "sz" || type == "expand_sz") {
    value.type = type == "sz" ? Registry::REG_SZ : Registry::REG_EXPAND_SZ;
    std::string text;
    if (!cursor.takeQuoted(text)) return false;
    value.data = bytesOf(text);
    return true;
  }
  if (type == "dword" || type == "dword_be") {
    const bool bigEndian = type == "dword_be";
    value.type = bigEndian ? Registry::REG_DWORD_BIG_ENDIAN : Registry::REG_DWORD;
    uint32_t number = 0;
    if (!cursor.takeNumber(number)) return false;
    value.data = bytesOfDword(number, bigEndian);
    return true;
  }
  if (type == "multi_sz") {
    value.type = Registry::REG_MULTI_SZ;
    value.data.clear();
    // Nothing after the colon means a list of no strings, which is different from "" in quotes, a
    // list of one empty string stored as a single NUL.
    if (cursor.atEnd()) return true;
    for (;;) {
      std::string text;
      if (!cursor.takeQuoted(text)) return false;
      value.data.insert(value.data.end(), text.begin(), text.end());
      // Each string gets its own NUL, the last one too, so appendValue can write the value back as
      // multi_sz.
      value.data.push_back(0);
      cursor.skipBlanks();
      if (cursor.atEnd()) return true;
      if (!cursor.take(',')) return false;
      cursor.skipBlanks();
    }
  }
  if (type == "binary") {
    value.type = Registry::REG_BINARY;
    return cursor.takeHexBytes(value.data);
  }
  if (type == "hex") {
    // The number goes straight into value.type, so hex(4) with two bytes yields a REG_DWORD whose
    // data is two bytes long; its length is not checked here.
    if (!cursor.take('(') || !cursor.takeNumber(value.type) || !cursor.take(')') || !cursor.take(':')) return false;
    cursor.skipBlanks();
    return cursor.takeHexBytes(value.data);
  }
  return false;
}

// Reads name, '=', type word and data in that order, allowing blanks between them.
bool parseValueLine(const std::string& line, NamedValue& entry) {
  Cursor cursor(line);
  if (!cursor.takeQuoted(entry.name)) return false;
  cursor.skipBlanks();
  if (!cursor.take('=')) return false;
  cursor.skipBlanks();
  std::string type;
  if (!cursor.takeWord(type)) return false;
  // For hex the type number in parentheses stands between the word and the colon, so parseData
  // takes that colon itself.
  if (type != "hex" && !cursor.take(':')) return false;
  cursor.skipBlanks();
  if (!parseData(cursor, type, entry.value)) return false;
  cursor.skipBlanks();
  // Text left over after the data makes the whole line bad, such as the 'x' in dword:12x.
  return cursor.atEnd();
}

// The caller has checked that the line starts with '[' and ends with ']'. Naming a key makes it
// and its parents, so a section may come before its parent's; a repeated section continues the
// same key.
bool parseSection(const std::string& line, Key& root, Key*& current) {
  const std::string inner = line.substr(1, line.size() - 2);
  if (inner.empty()) {
    current = &root;
    return true;
  }
  std::vector<std::string> encoded;
  if (!splitPath(inner, encoded)) return false;
  std::vector<std::string> names(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (!decodeKeyName(encoded[i], names[i]) || names[i].empty()) return false;
  }
  current = &create(root, names);
  return true;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

// Compares as unsigned bytes after folding, so non-ASCII bytes sort after ASCII ones. Folding to
// lower case also fixes where '_' (0x5f) falls: before the letters, which start at 0x61.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(lowerAscii(x)) < static_cast<unsigned char>(lowerAscii(y));
  });
}

// The pointer leads into the values vector, so adding or erasing a value may invalidate it.
NamedValue* Key::findValue(const std::string& valueName) {
  const auto found = positions_.find(valueName);
  return found == positions_.end() ? nullptr : &values[found->second];
}

// An existing value keeps its place and the spelling of its name; just its type and data are
// replaced. A new one goes to the end.
void Key::setValue(const std::string& valueName, const Registry::Value& value) {
  if (NamedValue* entry = findValue(valueName)) {
    entry->value = value;
    return;
  }
  addValue({valueName, value});
}

// positions_ maps a name to its index in values, and the two must change together. The size before
// the push is the new entry's index. A name already there returns false and leaves the key
// unchanged.
bool Key::addValue(NamedValue entry) {
  if (!positions_.emplace(entry.name, values.size()).second) return false;
  values.push_back(std::move(entry));
  return true;
}

bool Key::eraseValue(const std::string& valueName) {
  const auto found = positions_.find(valueName);
  if (found == positions_.end()) return false;
  const size_t erased = found->second;
  positions_.erase(found);
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(erased));
  // Erasing from the vector moves later entries down by one, so their indexes must follow: after
  // erasing index 1 of 0, 1, 2, the entry at 2 is found at 1.
  for (auto& [name, position] : positions_)
    if (position > erased) --position;
  return true;
}

Key* Key::findSubkey(const std::string& keyName) const {
  const auto found = subkeys.find(keyName);
  return found == subkeys.end() ? nullptr : found->second.get();
}

// Returns the existing subkey or makes an empty one. The map slot is null just after insertion,
// and the name is set then, so a later call does not change its spelling.
Key& Key::subkey(const std::string& keyName) {
  std::unique_ptr<Key>& slot = subkeys[keyName];
  if (!slot) {
    slot = std::make_unique<Key>();
    slot->name = keyName;
  }
  return *slot;
}

// Drops one leading and one trailing backslash, then splits, so "\A\B\" gives A and B. An empty
// path gives no names, meaning the root. "A\\B" with two backslashes in the text fails because of
// the empty name between them.
bool splitPath(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  size_t begin = 0;
  size_t end = path.size();
  if (begin < end && path[begin] == '\\') ++begin;
  if (begin < end && path[end - 1] == '\\') --end;
  if (begin >= end) return true;
  while (true) {
    const size_t slash = path.find('\\', begin);
    // A trailing backslash has been cut off by moving end, but find still sees it in path, so stop
    // must not go beyond end.
    const size_t stop = (slash == std::string::npos || slash > end) ? end : slash;
    if (stop == begin) return false;
    const std::string name = path.substr(begin, stop - begin);
    if (name.find('\0') != std::string::npos) return false;
    names.push_back(name);
    if (stop == end) return true;
    begin = stop + 1;
  }
}

// An empty list of names returns the root itself; a missing key on the way returns null, and
// nothing is created.
Key* find(Key& root, const std::vector<std::string>& names) {
  Key* key = &root;
  for (const std::string& name : names) {
    key = key->findSubkey(name);
    if (key == nullptr) return nullptr;
  }
  return key;
}

// Makes the missing keys on the way down and leaves existing ones as they are.
Key& create(Key& root, const std::vector<std::string>& names) {
  Key* key = &root;
  for (const std::string& name : names) key = &key->subkey(name);
  return *key;
}

// Fills root as it reads, so on failure it holds the part before the bad line, and line gives that
// line's number counted from 1. Success sets line to 0.
bool parse(const std::string& text, Key& root, size_t& line) {
  // No key is current until the first section, so a value line before one is an error. The pointer
  // stays good while keys are added, as each Key is allocated on its own.
  Key* current = nullptr;
  size_t start = 0;
  line = 0;
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    std::string raw = text.substr(start, stop - start);
    start = stop + 1;
    ++line;
    // Accepts files saved with CRLF line ends.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string content = trimmed(raw);
    if (content.empty() || content[0] == '#' || content[0] == ';') continue;
    if (content.front() == '[') {
      if (content.back() != ']' || !parseSection(content, root, current)) return false;
      continue;
    }
    NamedValue entry;
    if (current == nullptr || !parseValueLine(content, entry)) return false;
    if (!current->addValue(std::move(entry))) return false;  // two values of one name
  }
  line = 0;
  return true;
}

namespace {

// Starts with '#', so parse skips it as a comment. serialize and generationOf share it, and
// changing the text makes existing files read as generation 0.
const char kHeader[] = "# Fieldgate registry hive, generation ";

// Joins names without percent escapes; in the log, appendQuoted protects the special bytes
// instead.
std::string joinedPath(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) path += (path.empty() ? "" : "\\") + name;
  return path;
}

}  // namespace

std::string serialize(const Key& root, uint64_t generation) {
  std::string out = kHeader + std::to_string(generation) +
                    ". Changes made since it was written are in the \".log\" file beside it, which programs "
                    "apply on top: edit only while no program runs.\n";
  appendKey(out, root, "");
  return out;
}

// Returns 0 when the text does not begin with the header.
uint64_t generationOf(const std::string& text) {
  const size_t length = sizeof kHeader - 1;
  if (text.compare(0, length, kHeader) != 0) return 0;
  uint64_t generation = 0;
  // Stops after 19 digits because the largest such number, 9999999999999999999, still fits in 64
  // bits.
  for (size_t i = length; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < length + 19; ++i)
    generation = generation * 10 + static_cast<uint64_t>(text[i] - '0');
  return generation;
}

// create "A\\B" | delete "A\\B" | set "A\\B" "name"=sz:"text" | unset "A\\B" "name"
std::string changeText(const Change& change) {
  // Indexed by change.kind, so the words must stay in the order of the enum's values.
  static const char* const kWords[] = {"create ", "delete ", "set ", "unset "};
  std::string out = kWords[change.kind];
  appendQuoted(out, joinedPath(change.path));
  if (change.kind == Change::SetValue) {
    out += ' ';
    appendValue(out, change.entry);
  } else if (change.kind == Change::DeleteValue) {
    out += ' ';
    appendQuoted(out, change.entry.name);
  }
  return out;
}

// Reverses changeText. A false result may leave change partly filled, so it must not be applied
// then.
bool parseChange(const std::string& text, Change& change) {
  const size_t space = text.find(' ');
  if (space == std::string::npos) return false;
  const std::string word = text.substr(0, space);
  if (word == "create") change.kind = Change::CreateKey;
  else if (word == "delete") change.kind = Change::DeleteKey;
  else if (word == "set") change.kind = Change::SetValue;
  else if (word == "unset") change.kind = Change::DeleteValue;
  else return false;
  const std::string rest = text.substr(space + 1);
  Cursor cursor(rest);
  std::string path;
  // The quoted text is unescaped first and split afterwards, since the separators are themselves
  // written as doubled backslashes.
  if (!cursor.takeQuoted(path) || !splitPath(path, change.path)) return false;
  if (change.kind == Change::CreateKey || change.kind == Change::DeleteKey)
    return cursor.atEnd() && (change.kind == Change::CreateKey || !change.path.empty());
  if (!cursor.take(' ')) return false;
  // What the cursor has not yet read, starting at the value's name. It is a named string because
  // the cursor below refers to it.
  const std::string tail = rest.substr(rest.size() - cursor.remaining());
  if (change.kind == Change::SetValue) return parseValueLine(tail, change.entry);
  Cursor name(tail);
  return name.takeQuoted(change.entry.name) && name.atEnd();
}

// Applying the same change twice in a row gives the same result as once: setting overwrites,
// creating keeps what exists, and deleting something absent does nothing.
void apply(Key& root, const Change& change) {
  switch (change.kind) {
    case Change::CreateKey: create(root, change.path); return;
    case Change::SetValue: create(root, change.path).setValue(change.entry.name, change.entry.value); return;
    case Change::DeleteValue:
      if (Key* key = find(root, change.path)) key->eraseValue(change.entry.name);
      return;
    case Change::DeleteKey: {
      // Needs a path with at least one name, or end() - 1 would be invalid; parseChange refuses a
      // delete of the root. Erasing the entry from the parent frees the whole subtree it owns.
      std::vector<std::string> parentPath(change.path.begin(), change.path.end() - 1);
      if (Key* parent = find(root, parentPath)) parent->subkeys.erase(change.path.back());
      return;
    }
  }
}

}  // namespace platform::hive
