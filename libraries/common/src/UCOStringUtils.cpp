/*
 * Helpers for trimming, comparing, replacing, formatting and HTML-escaping strings. The strip
 * functions share two templates that take the character test as a parameter, and the number
 * conversions go through sprintf to vsprintf, which tries a stack buffer before the heap. Case
 * handling covers ASCII letters and does not depend on the locale. No state is kept between calls.
 */
#include "UCOStringUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char lowerOf(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

char upperOf(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Bit 1 of where trims the front and bit 2 the back, so 3 trims both and 0 returns the text
// unchanged. Text made up of matches alone ends as an empty string, because the two ends stop
// where they meet.
template <typename Matches>
std::string trimmed(const std::string& text, unsigned where, Matches matches) {
  size_t begin = 0;
  size_t end = text.size();
  if ((where & 1u) != 0) {
    while (begin < end && matches(text[begin])) ++begin;
  }
  if ((where & 2u) != 0) {
    while (end > begin && matches(text[end - 1])) --end;
  }
  return text.substr(begin, end - begin);
}

// Drops matches anywhere in the text, inner ones included, where trimmed stops at the first
// character to keep.
template <typename Matches>
std::string without(const std::string& text, Matches matches) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (!matches(c)) result += c;
  }
  return result;
}

// One bounded formatting attempt into buffer; the count the formatter reports.
int formatInto(char* buffer, size_t size, const char* format, va_list args) {
  va_list attempt;
  // vsnprintf uses up the list it is given; the copy lets vsprintf try again with the same args.
  va_copy(attempt, args);
  const int count = std::vsnprintf(buffer, size, format, attempt);
  va_end(attempt);
  return count;
}

}  // namespace

std::string UCOStringUtils::strip(const std::string& text, char ch) {
  return without(text, [ch](char c) { return c == ch; });
}

std::string UCOStringUtils::strip(const std::string& text, char ch, unsigned where) {
  return trimmed(text, where, [ch](char c) { return c == ch; });
}

std::string UCOStringUtils::stripWhiteSpace(const std::string& text) {
  return without(text, isWhiteSpace);
}

std::string UCOStringUtils::stripWhiteSpace(const std::string& text, unsigned where) {
  return trimmed(text, where, isWhiteSpace);
}

// True means equal, unlike strcmp. The comparison ends at the first NUL character, even one inside
// a string.
bool UCOStringUtils::cmpNoCase(const std::string& a, const std::string& b) {
  const char* p = a.c_str();
  const char* q = b.c_str();
  for (; *p != '\0' && *q != '\0'; ++p, ++q) {
    if (lowerOf(*p) != lowerOf(*q)) return false;
  }
  // At least one text has ended here, so they match if both have: "ab" against "abc" compares NUL
  // with c.
  return *p == *q;
}

// Compares at most count characters: "abc" and "ABD" match for 2 but not for 3. A count of 0
// matches whatever the texts are.
bool UCOStringUtils::nCmpNoCase(const std::string& a, const std::string& b, unsigned count) {
  const char* p = a.c_str();
  const char* q = b.c_str();
  for (unsigned i = 0; i < count; ++i, ++p, ++q) {
    if (lowerOf(*p) != lowerOf(*q)) return false;
    // Both texts end here, as the line above found them equal; going on would read past their
    // ends.
    if (*p == '\0') return true;
  }
  return true;
}

void UCOStringUtils::toLower(std::string& text) {
  for (char& c : text) c = lowerOf(c);
}

void UCOStringUtils::toUpper(std::string& text) {
  for (char& c : text) c = upperOf(c);
}

std::string UCOStringUtils::toLower(const char* text) {
  // text must not be null, since a std::string is built from it.
  std::string copy(text);
  toLower(copy);
  return copy;
}

std::string UCOStringUtils::toUpper(const char* text) {
  std::string copy(text);
  toUpper(copy);
  return copy;
}

bool UCOStringUtils::replaceAll(std::string& text, const std::string& what, const std::string& with) {
  // find reports an empty text at every position, so the loop would not end.
  if (what.empty()) return false;
  bool replaced = false;
  size_t position = 0;
  while ((position = text.find(what, position)) != std::string::npos) {
    text.replace(position, what.size(), with);
    // Skips the inserted text, so replacing a with aa ends and does not replace its own output.
    position += with.size();
    replaced = true;
  }
  return replaced;
}

// Returns the length without the terminator, or -1 with out unchanged. out is written after
// formatting is done, so an argument may point into out's old content.
int UCOStringUtils::vsprintf(std::string& out, const char* format, va_list args) {
  char local[1024];
  int count = formatInto(local, sizeof local, format, args);
  if (count < 0) return -1;
  // Strictly less, because the terminator needs a place too: 1023 characters fit, 1024 go to the
  // heap.
  if (static_cast<size_t>(count) < sizeof local) {
    out.assign(local);
    return count;
  }
  // The argument list stays the same, so the second attempt needs the size the first reported;
  // the loop only guards against arguments that change underneath us, and gives up soon.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const size_t size = static_cast<size_t>(count) + 1;
    char* heap = static_cast<char*>(std::malloc(size));
    if (heap == nullptr) return -1;
    const int written = formatInto(heap, size, format, args);
    if (written >= 0 && static_cast<size_t>(written) < size) {
      out.assign(heap);
      std::free(heap);
      return written;
    }
    std::free(heap);
    if (written < 0) return -1;
    // The text grew between the attempts, so the next one uses the newly reported length.
    count = written;
  }
  return -1;
}

int UCOStringUtils::sprintf(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int count = vsprintf(out, format, args);
  va_end(args);
  return count;
}

std::string UCOStringUtils::asString(int32_t value) {
  std::string text;
  sprintf(text, "%d", value);
  return text;
}

std::string UCOStringUtils::asString(uint32_t value) {
  std::string text;
  sprintf(text, "%u", value);
  return text;
}

// Puts values[i] in place of the first %i found; a second %0 in the text stays. Values go in one
// after another, so a placeholder inside an inserted value can be filled by a later one.
void UCOStringUtils::substituteStrings(std::string& text, const std::vector<std::string>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string placeholder = "%" + std::to_string(i);
    const size_t position = text.find(placeholder);
    if (position == std::string::npos) continue;
    text.replace(position, placeholder.size(), values[i].c_str());
  }
}

void UCOStringUtils::substituteStrings(std::string& text, const char* value0) {
  // Null counts as an empty string, so its placeholder is removed.
  substituteStrings(text, std::vector<std::string>{value0 != nullptr ? value0 : ""});
}

void UCOStringUtils::substituteStrings(std::string& text, const char* value0, const char* value1) {
  substituteStrings(text, std::vector<std::string>{value0 != nullptr ? value0 : "",
                                                   value1 != nullptr ? value1 : ""});
}

// Works character by character into a new string, so the & of an entity just written is not
// escaped again.
std::string UCOStringUtils::formValueEncode(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': result += "&amp;"; break;
      case '<': result += "&lt;"; break;
      case '>': result += "&gt;"; break;
      case '"': result += "&quot;"; break;
      default: result += c;
    }
  }
  return result;
}

std::string UCOStringUtils::asHTML(const std::string& text) {
  std::string result;
  const size_t size = text.size();
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    switch (c) {
      case '\t': result += "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"; break;
      case '\n': result += "<br>"; break;
      case '\r':
        result += "<br>";
        // Takes CR LF as one line break; a lone CR or LF gives one as well.
        if (i + 1 < size && text[i + 1] == '\n') ++i;
        break;
      case ' ':
        // Browsers collapse runs of plain spaces, so spaces are turned into hard ones in pairs.
        // Three in a row become two hard spaces and one plain one.
        if (i + 1 < size && text[i + 1] == ' ') {
          result += "&nbsp;&nbsp;";
          ++i;
        } else {
          result += ' ';
        }
        break;
      case '"': result += "&quot;"; break;
      case '&': result += "&amp;"; break;
      case '<': result += "&lt;"; break;
      case '>': result += "&gt;"; break;
      default: result += c;
    }
  }
  return result;
}
