/*
 * Maps a column's declared SQLite type to a type number, a buffer length and a scale, and writes
 * row values into buffers laid out that way. specOfDeclaredType splits the declaration with
 * parseDeclaration and picks a ColumnSpec by name; storeValue later takes that spec and hands the
 * value to the converter for its type. Converters read the value through integerOf, doubleOf or
 * textOf and report ok, truncated or badValue. Integers, counts and date words are laid down low
 * byte first by putLE, and storeValue clears the buffer beforehand, so a converter writes just the
 * bytes it needs.
 */
#include "ColumnTypes.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace platform::qorvat {

namespace {

struct Declaration {
  std::string name;          // upper case, blanks removed
  std::vector<long> args;    // numbers inside the parentheses
  bool wellFormed = true;
};

// Splits "decimal (10, 2)" into the name DECIMAL and the numbers 10 and 2. Text after the closing
// parenthesis is ignored. Empty parentheses, a non-number between them or a missing close clear
// wellFormed, and specOfDeclaredType then falls back to its default.
Declaration parseDeclaration(const char* declared) {
  Declaration d;
  const char* p = declared;
  while (*p != '\0' && *p != '(') {
    if (!std::isspace(static_cast<unsigned char>(*p))) {
      d.name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    ++p;
  }
  if (*p != '(') return d;
  ++p;
  for (;;) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure here.
    errno = 0;
    const long value = std::strtol(p, &end, 10);
    if (end == p || errno != 0) {
      d.wellFormed = false;
      return d;
    }
    d.args.push_back(value);
    p = end;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == ',') {
      ++p;
      continue;
    }
    if (*p != ')') d.wellFormed = false;
    return d;
  }
}

long arg(const Declaration& d, size_t index, long fallback) {
  return index < d.args.size() ? d.args[index] : fallback;
}

// A scale outside -99 to 99 counts as 0, which also keeps the cast to 16 bits exact.
int16_t scaleArg(const Declaration& d, size_t index) {
  const long s = arg(d, index, 0);
  if (s < -99 || s > 99) return 0;
  return static_cast<int16_t>(s);
}

// A size outside 1 to 65535 is replaced by the fallback, not clamped: VARCHAR(70000) gets room for
// 255 bytes of text.
int32_t sizeArg(const Declaration& d, size_t index, long fallback) {
  const long n = arg(d, index, fallback);
  if (n < 1 || n > 65535) return static_cast<int32_t>(fallback);
  return static_cast<int32_t>(n);
}

ColumnSpec columnOf(int32_t type, int32_t length, int16_t scale = 0, int16_t precision = 0) {
  ColumnSpec s;
  s.type = type;
  s.length = length;
  s.scale = scale;
  s.precision = precision;
  return s;
}

// Shifting makes the result independent of the host's byte order: 258 in 2 bytes is stored as 02
// 01. Callers cast negative numbers to uint64_t first, which keeps their two's complement low
// bytes.
void putLE(unsigned char* data, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The integer of a value: exact for INTEGER, rounded for REAL, parsed for TEXT.
bool integerOf(sqlite3_stmt* st, int index, int64_t& out) {
  switch (sqlite3_column_type(st, index)) {
    case SQLITE_INTEGER:
      out = sqlite3_column_int64(st, index);
      return true;
    case SQLITE_FLOAT: {
      const double v = sqlite3_column_double(st, index);
      // Written as a negated comparison so that NaN fails too. The bound lies just below 2^63,
      // about 9.223e18, so llround cannot overflow.
      if (!(std::fabs(v) < 9.2e18)) return false;
      out = std::llround(v);
      return true;
    }
    default: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, index));
      if (text == nullptr || *text == '\0') return false;
      char* end = nullptr;
      errno = 0;
      out = std::strtoll(text, &end, 10);
      // The whole text must be a number: "12.5" and "12 " are refused, as is a number beyond 64
      // bits.
      return errno == 0 && *end == '\0';
    }
  }
}

bool doubleOf(sqlite3_stmt* st, int index, double& out) {
  const int type = sqlite3_column_type(st, index);
  if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
    out = sqlite3_column_double(st, index);
    return true;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, index));
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  out = std::strtod(text, &end);
  return *end == '\0';
}

std::string textOf(sqlite3_stmt* st, int index) {
  const void* bytes = sqlite3_column_type(st, index) == SQLITE_BLOB ? sqlite3_column_blob(st, index)
                                                                     : sqlite3_column_text(st, index);
  // Asked for after the pointer, because sqlite3_column_text may convert the value and the byte
  // count must be that of the converted form. Going by the count keeps zero bytes inside the
  // value.
  const int length = sqlite3_column_bytes(st, index);
  if (bytes == nullptr || length <= 0) return {};
  return std::string(static_cast<const char*>(bytes), static_cast<size_t>(length));
}

// "hh:mm:ss[.f[f[f]]]" from p; advances p past it.
bool parseTime(const char*& p, uint32_t& word) {
  unsigned h = 0, m = 0, s = 0;
  int used = 0;
  // The count of 8 characters refuses shortened fields: "1:02:03" uses 7.
  if (std::sscanf(p, "%2u:%2u:%2u%n", &h, &m, &s, &used) != 3 || used != 8) return false;
  if (h > 23 || m > 59 || s > 59) return false;
  p += used;
  unsigned ms = 0;
  if (*p == '.') {
    ++p;
    int digits = 0;
    // Takes at most three digits. A fourth stays at p, where the caller's check for the end of the
    // text refuses it.
    while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 3) {
      ms = ms * 10 + static_cast<unsigned>(*p - '0');
      ++p;
      ++digits;
    }
    if (digits == 0) return false;
    while (digits++ < 3) ms *= 10;
  }
  // Packs the fields as decimal digits hhmmssmmm: 13:45:10.5 becomes 134510500. The largest,
  // 235959999, fits 32 bits.
  word = h * 10000000u + m * 100000u + s * 1000u + ms;
  return true;
}

// Gives the date as the decimal number yyyymmdd, so 2024-03-09 becomes 20240309. As in parseTime,
// p moves past the text read, and the caller checks what follows.
bool parseDate(const char*& p, uint32_t& word) {
  unsigned y = 0, m = 0, d = 0;
  int used = 0;
  if (std::sscanf(p, "%4u-%2u-%2u%n", &y, &m, &d, &used) != 3 || used != 10) return false;
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  p += used;
  word = y * 10000u + m * 100u + d;
  return true;
}

// Writes a byte count and then the text; length covers both. With length 7 and a 2-byte count
// there is room for 5 bytes, so "abcdefg" is stored as 05 00 "abcde" and reported as truncated.
Store storeCounted(const std::string& text, unsigned char* data, int32_t length, int countBytes) {
  const size_t room = length > countBytes ? static_cast<size_t>(length - countBytes) : 0;
  const size_t n = text.size() < room ? text.size() : room;
  putLE(data, n, countBytes);
  std::memcpy(data + countBytes, text.data(), n);
  return n < text.size() ? Store::truncated : Store::ok;
}

// Packs two decimal digits to a byte with the sign in the last half byte, C for plus and D for
// minus. With length 3, -123 becomes 00 12 3D. The column's scale is not applied here.
Store storePacked(sqlite3_stmt* st, int index, int32_t length, unsigned char* data) {
  bool negative = false;
  std::string digits;
  // Text is read digit by digit, so it may hold more digits than a 64-bit integer. One sign is
  // allowed, a decimal point is not. Other values go through integerOf, which rounds a REAL.
  if (sqlite3_column_type(st, index) == SQLITE_TEXT) {
    const std::string text = textOf(st, index);
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    for (; i < text.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return Store::badValue;
      digits += text[i];
    }
    if (digits.empty()) return Store::badValue;
  } else {
    int64_t v = 0;
    if (!integerOf(st, index, v)) return Store::badValue;
    negative = v < 0;
    // Negates in unsigned arithmetic, because the smallest int64_t has no positive counterpart.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    digits = std::to_string(magnitude);
  }
  const size_t nibbles = static_cast<size_t>(length) * 2;
  if (nibbles == 0) return Store::truncated;
  const size_t room = nibbles - 1;
  Store result = Store::ok;
  if (digits.size() > room) {
    // Drops the leading digits and keeps the low ones: with length 2 there is room for 3, so 12345
    // is stored as 345.
    digits.erase(0, digits.size() - room);
    result = Store::truncated;
  }
  std::vector<unsigned char> n(nibbles, 0);
  for (size_t i = 0; i < digits.size(); ++i) {
    n[room - digits.size() + i] = static_cast<unsigned char>(digits[i] - '0');
  }
  n[room] = negative ? 0xD : 0xC;
  for (size_t b = 0; b < static_cast<size_t>(length); ++b) {
    data[b] = static_cast<unsigned char>((n[2 * b] << 4) | n[2 * b + 1]);
  }
  return result;
}

Store storeInteger(sqlite3_stmt* st, int index, int32_t length, unsigned char* data) {
  int64_t v = 0;
  if (!integerOf(st, index, v)) return Store::badValue;
  if (length >= 8) {
    putLE(data, static_cast<uint64_t>(v), 8);
    return Store::ok;
  }
  if (length != 1 && length != 2 && length != 4) return Store::badValue;  // give such layouts as a BLOB
  // For length 1 the limit is 128, so -128 to 127 pass. Length 8 has returned above, as this shift
  // would then reach the sign bit.
  const int64_t limit = int64_t{1} << (8 * length - 1);
  if (v < -limit || v >= limit) return Store::badValue;
  putLE(data, static_cast<uint64_t>(v), length);
  return Store::ok;
}

}  // namespace

ColumnSpec specOfDeclaredType(const char* declared) {
  if (declared == nullptr) return ColumnSpec{};
  const Declaration d = parseDeclaration(declared);
  if (!d.wellFormed) return ColumnSpec{};
  const std::string& n = d.name;
  if (n == "UNKNOWN") return columnOf(0, 8);
  if (n == "CHAR") return columnOf(1, sizeArg(d, 0, 1));
  // The extra 2 bytes hold the count that storeCounted writes, so VARCHAR(20) has length 22.
  // LONGVARCHAR adds 4 for its wider count.
  if (n == "VARCHAR") return columnOf(2, 2 + sizeArg(d, 0, 255));
  if (n == "LONGVARCHAR") return columnOf(3, 4 + sizeArg(d, 0, 4096));
  if (n == "SMALLINT") return columnOf(4, 2, scaleArg(d, 0));
  if (n == "TINYINT") return columnOf(5, 1, scaleArg(d, 0));
  if (n == "INTEGER" || n == "INT") {
    // Without a number INTEGER takes 8 bytes, the width of SQLite's own integers. Otherwise the
    // first number is a byte count and the second a scale: INTEGER(4,2) is 4 bytes with scale 2.
    if (d.args.empty()) return columnOf(5, 8);
    const long bytes = arg(d, 0, 8);
    return columnOf(5, bytes >= 1 && bytes <= 16 ? static_cast<int32_t>(bytes) : 8, scaleArg(d, 1));
  }
  if (n == "DECIMAL" || n == "NUMERIC") {
    long p = arg(d, 0, 18);
    if (p < 1 || p > 62) p = 18;
    // p / 2 + 1 bytes hold p digits and the sign: 5 digits take 3 bytes, 18 take 10.
    return columnOf(6, static_cast<int32_t>(p / 2 + 1), scaleArg(d, 1), static_cast<int16_t>(p));
  }
  if (n == "FLOAT") return columnOf(7, 4, scaleArg(d, 0));
  if (n == "DOUBLE" || n == "REAL") return columnOf(8, 8, scaleArg(d, 0));
  if (n == "BINARY") return columnOf(9, sizeArg(d, 0, 1));
  if (n == "VARBINARY") return columnOf(10, 2 + sizeArg(d, 0, 255));
  if (n == "BIGINT") return columnOf(11, 8, scaleArg(d, 0));
  if (n == "DATE") return columnOf(12, 4);
  if (n == "TIME") return columnOf(13, 4);
  if (n == "TIMESTAMP" || n == "DATETIME") return columnOf(14, 8);
  if (n == "INTERVAL") return columnOf(15, 8);
  if (n == "DBKEY") return columnOf(16, 8);
  if (n == "BLOB") return columnOf(17, 8);
  if (n == "TEXT" || n == "CLOB") return columnOf(18, 4);
  if (n == "BLOBARRAY") return columnOf(19, 8);
  // Names the type number directly, with an optional length that defaults to 8: TYPECODE(9,16)
  // gives type 9 with length 16.
  if (n == "TYPECODE" && !d.args.empty()) {
    return columnOf(static_cast<int32_t>(d.args[0]), sizeArg(d, 1, 8));
  }
  return ColumnSpec{};
}

int32_t catalogCode(int32_t type) {
  if (type >= 1 && type <= 12) return type;
  if (type == 13 || type == 14) return 13;
  if (type >= 15 && type <= 19) return type - 1;
  return 0;
}

Stored storeValue(sqlite3_stmt* st, int index, const ColumnSpec& column, unsigned char* data) {
  Stored out;
  // bufferSize is at least 8, so the 4 and 8 byte forms below fit even when the column's length is
  // shorter.
  std::memset(data, 0, static_cast<size_t>(bufferSize(column.length)));
  const int32_t length = column.length;
  if (column.type == 18) {
    out.isBlob = true;
    out.blobText = textOf(st, index);
    return out;
  }
  // A BLOB value is taken as the ready stored form and copied without conversion, whatever the
  // column's type; type 18 has already been dealt with above.
  if (sqlite3_column_type(st, index) == SQLITE_BLOB) {
    const int size = sqlite3_column_bytes(st, index);
    const size_t n = static_cast<size_t>(size < length ? size : length);
    if (n > 0) std::memcpy(data, sqlite3_column_blob(st, index), n);
    out.result = size > length ? Store::truncated : Store::ok;
    return out;
  }
  switch (column.type) {
    case 1: {
      const std::string text = textOf(st, index);
      const size_t room = static_cast<size_t>(length);
      // Pads with blanks up to length: "ab" in CHAR(5) is stored with three blanks after it.
      // Buffer bytes past length stay zero.
      std::memset(data, ' ', room);
      std::memcpy(data, text.data(), text.size() < room ? text.size() : room);
      out.result = text.size() > room ? Store::truncated : Store::ok;
      return out;
    }
    case 2:
      out.result = storeCounted(textOf(st, index), data, length, 2);
      return out;
    case 3:
      out.result = storeCounted(textOf(st, index), data, length, 4);
      return out;
    case 4: {
      int64_t v = 0;
      if (!integerOf(st, index, v) || v < -32768 || v > 32767) {
        out.result = Store::badValue;
        return out;
      }
      putLE(data, static_cast<uint64_t>(v), 2);
      return out;
    }
    case 5:
      out.result = storeInteger(st, index, length, data);
      return out;
    case 11:
      out.result = storeInteger(st, index, 8, data);
      return out;
    case 6:
      out.result = storePacked(st, index, length, data);
      return out;
    case 7:
    case 8: {
      double v = 0;
      if (!doubleOf(st, index, v)) {
        out.result = Store::badValue;
        return out;
      }
      if (column.type == 7) {
        const float f = static_cast<float>(v);
        std::memcpy(data, &f, sizeof f);
      } else {
        std::memcpy(data, &v, sizeof v);
      }
      return out;
    }
    case 12:
    case 13:
    case 14:
    case 15: {
      // An integer in a DATE or TIME column is taken as the packed word itself and is not checked
      // as a date or time.
      if (sqlite3_column_type(st, index) == SQLITE_INTEGER && column.type <= 13) {
        putLE(data, static_cast<uint64_t>(sqlite3_column_int64(st, index)), 4);
        return out;
      }
      const std::string text = textOf(st, index);
      const char* p = text.c_str();
      uint32_t first = 0, second = 0;
      bool good = false;
      if (column.type == 12) {
        good = parseDate(p, first);
      } else if (column.type == 13) {
        good = parseTime(p, first);
      } else if (column.type == 14) {
        // parseDate leaves p at the separator, and ++p steps over it. "2024-03-09 13:45:10" gives
        // the words 20240309 and 134510000.
        good = parseDate(p, first) && (*p == ' ' || *p == 'T') && parseTime(++p, second);
      } else {
        char* end = nullptr;
        errno = 0;
        const long days = std::strtol(p, &end, 10);
        // An interval is a day count, one blank and a time: "3 12:00:00" gives 3 and 120000000.
        // The range test matters where long is wider than 32 bits.
        good = end != p && errno == 0 && days >= std::numeric_limits<int32_t>::min() &&
               days <= std::numeric_limits<int32_t>::max() && *end == ' ';
        if (good) {
          first = static_cast<uint32_t>(static_cast<int32_t>(days));
          p = end + 1;
          good = parseTime(p, second);
        }
      }
      // Text left over after a good value makes the whole value bad.
      if (!good || *p != '\0') {
        out.result = Store::badValue;
        return out;
      }
      putLE(data, first, 4);
      if (column.type >= 14) putLE(data + 4, second, 4);
      return out;
    }
    default:
      return out;  // placeholders: nothing to store
  }
}

}  // namespace platform::qorvat
