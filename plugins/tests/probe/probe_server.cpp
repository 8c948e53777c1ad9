// A stand-in for the application and the report server: replies with what it read through the
// web context, so that tests see exactly what a server would get. Parameters named "probe-..."
// steer it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "IWBHttpContext.h"
#include "IWBString.h"
#include "IWBVarList.h"

namespace {

// Both shut-down entry points raise this one counter. It has internal linkage, so when the library
// is installed under two file names, each loaded copy counts for itself.
std::atomic<int> shutDowns{0};

// A host in another process can only tell by a file that a server was shut down.
void noteShutDown(const char* server) {
  // The count goes up before the file is considered, so it holds even when no file is named or the
  // file cannot be opened.
  ++shutDowns;
  const char* file = std::getenv("PROBE_SHUTDOWN_FILE");
  if (file == nullptr) return;
  if (FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s\n", server);
    std::fclose(f);
  }
}

struct Pairs : IWBVarList {
  std::vector<std::pair<std::string, std::string>> items;
  void add(const char* name, const char* value) override { items.emplace_back(name, value); }
  // Gives the first match when a name occurs twice: after a=1 and a=2, find("a") points to "1".
  // The pointer leads into items and may dangle after the next add.
  const std::string* find(const std::string& name) const {
    for (const auto& item : items)
      if (item.first == name) return &item.second;
    return nullptr;
  }
};

struct Text : IWBString {
  std::string text;
  explicit Text(std::string initial) : text(std::move(initial)) {}
  void assign(const char* value) override { text = value; }
};

// Keeps a pair on one line of the reply. A line feed becomes \x0a and a backslash becomes \x5c, so
// that the typed characters \x0a cannot be mistaken for a real line feed.
std::string escaped(const std::string& text) {
  std::string out;
  // Unsigned, since a negative char would count as below 0x20 and print with its sign extended:
  // the byte 0xc3 has to give \xc3.
  for (const unsigned char c : text) {
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The <= lets a separator at the end yield a last empty part: "a," gives "a" and "", and an
  // empty text gives one empty part.
  while (start <= text.size()) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

bool probe(IWBHttpContext* context, const char* server) {
  if (context == nullptr) return false;
  Pairs parameters;
  context->getParameters(parameters);
  Pairs cookies;
  context->getCookies(cookies);

  // Sleeping comes before the failure switches, so a request can be both slow and failing.
  if (const std::string* sleep = parameters.find("probe-sleep")) {
    // Tests in another process wait for this line before they act on the slow request.
    if (const char* file = std::getenv("PROBE_BUSY_FILE")) {
      if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "busy\n");
        std::fclose(f);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(*sleep)));
  }
  if (parameters.find("probe-fail") != nullptr) return false;
  if (parameters.find("probe-throw") != nullptr) throw std::runtime_error("probe");

  std::string body = std::string("server=") + server + "\n";
  for (const auto& p : parameters.items) body += "P " + escaped(p.first) + "=" + escaped(p.second) + "\n";
  for (const auto& c : cookies.items) body += "C " + escaped(c.first) + "=" + escaped(c.second) + "\n";
  if (const std::string* names = parameters.find("probe-var")) {
    for (const std::string& name : split(*names, ',')) {
      // If a lookup fails without writing to the value, the line ends in "!untouched".
      Text value("untouched");
      const bool found = context->getServerVariable(name.c_str(), value);
      body += "V " + name + (found ? "=" : "!") + escaped(value.text) + "\n";
    }
  }
  if (parameters.find("probe-again") != nullptr) {
    Pairs again;
    context->getParameters(again);
    body += "again=" + std::to_string(again.items.size()) + "\n";
  }
  if (parameters.find("probe-cookie") != nullptr) {
    context->setCookie("first", "1", "", "", "/fg", false);
    context->setCookie("second", "2", "Thu, 01 Jan 2037 00:00:00 GMT", "example.org", "", true);
  }
  const std::string* headers = parameters.find("probe-headers");
  if (!context->sendHeaders(headers != nullptr ? headers->c_str() : "content-type: text/plain\r\n")) return false;
  // The result of this second call goes into the body, which is why the body is written only after
  // the headers.
  body += std::string("second-headers=") + (context->sendHeaders("x-late: 1\r\n") ? "1" : "0") + "\n";
  context->setCookie("late", "1", "", "", "", false);
  if (!context->write(body.data(), static_cast<int>(body.size()))) return false;
  if (parameters.find("probe-nul") != nullptr) {
    const char bytes[] = {'n', '\0', 'l', '\n'};
    if (!context->write(bytes, 4)) return false;
    // A length of zero and a negative one must both be reported as success, or the probe fails the
    // request.
    if (!context->write(nullptr, 0) || !context->write(bytes, -1)) return false;
  }
  return true;
}

}  // namespace

extern "C" {

bool UFSServer_ProcessRequest(IWBHttpContext* context) { return probe(context, "app"); }
void UFSServer_ShutDown() { noteShutDown("app"); }
void UFSServer_SetMaxODBCConnectionsPerDSN(uint32_t) {}
void UFSServer_SetODBCConnectionTimeout(uint32_t) {}
#ifndef PROBE_WITHOUT_DECRYPT
// Hands the cipher text back as it came and ignores the last argument. Built with
// PROBE_WITHOUT_DECRYPT, the library lacks this entry point.
void UFSServer_decryptString(IWBString& out, const char* cipherText, const char*) { out.assign(cipherText); }
#endif

bool UFGRepServer_ProcessRequest(IWBHttpContext* context) { return probe(context, "rep"); }
void UFGRepServer_ShutDown() { noteShutDown("rep"); }

// For the tests: how often a shut-down entry point was called.
int probe_shutDownCount() { return shutDowns.load(); }

}  // extern "C"
