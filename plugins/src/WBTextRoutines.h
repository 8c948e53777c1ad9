#pragma once
// Text routines both web contexts share: the Set-Cookie text and the readers of the cookie header
// and of form data. They keep no state.
#include <cstddef>
#include <string>

class IWBVarList;

// name=value[; expires=..][; domain=..][; path=..][; secure], nothing escaped.
std::string formatCookie(const char* name, const char* value, const char* expires, const char* domain,
                         const char* path, bool secure);

// One pair per "name=value" of a cookie header, undecoded; a name without "=" is dropped.
void parseCookieHeader(const char* text, IWBVarList& out);

// Decodes one token from the start of data up to delimiter ("+" is a blank, "%xx" a byte) and
// reports how many bytes it took, the delimiter included. False for a bare "&" or "=", a cut "%"
// escape or one without digits; "%00" gives a NUL byte.
bool decodeUrlToken(const char* data, std::ptrdiff_t length, char delimiter, std::string& out,
                    std::ptrdiff_t& consumed);

// name=value&... pairs; stops at the first malformed pair (false), keeping the pairs before it.
// A pair that holds a NUL ("%00") is dropped and the pairs after it are read.
bool parseUrlEncoded(const char* data, std::ptrdiff_t length, IWBVarList& out);

// One "name=value" per line, as they stand but for the CR of a CR LF line end; a last line
// without its line feed is dropped (false), and so is a line that holds a NUL.
bool parseTextPlain(const char* data, std::ptrdiff_t length, IWBVarList& out);
