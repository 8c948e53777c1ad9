// What the shipped libraries of the programs folder export: the servers, the plug-ins and the
// script parser only their entry points, every other library only what the public headers of the
// system's libraries declare. Anything else would let other code in the process call, or
// replace, a library's internals.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The defined dynamic symbols of a library, demangled when demangle is set.
std::vector<std::string> exportedSymbols(const std::string& library, bool demangle) {
  const std::string command =
      std::string("nm -D --defined-only ") + (demangle ? "-C " : "") + "'" + FG_PROGRAMS_DIR + library + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> symbols;
  if (!pipe) return symbols;
  char line[8192];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // "address type name"; the name may hold blanks once demangled.
    const size_t type = text.find(' ');
    const size_t name = type == std::string::npos ? type : text.find(' ', type + 1);
    symbols.push_back(name == std::string::npos ? "<unreadable: " + text + ">" : text.substr(name + 1));
  }
  return symbols;
}

// The identifiers of a text, in order.
std::vector<std::string> identifiers(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// The classes, structures and enumerations that the public headers of the system's libraries
// declare, forward declarations included.
std::set<std::string> publicNames() {
  const std::set<std::string> keywords{"class", "struct", "union", "enum"};
  const std::set<std::string> between{"class", "struct", "__attribute__", "visibility", "default"};
  std::set<std::string> names;
  for (const auto& folder : fs::directory_iterator(fs::path(FG_SOURCE_DIR) / "libraries")) {
    const fs::path include = folder.path() / "include";
    if (!fs::is_directory(include)) continue;
    for (const auto& header : fs::directory_iterator(include)) {
      std::ifstream file(header.path());
      std::stringstream text;
      text << file.rdbuf();
      const std::vector<std::string> words = identifiers(text.str());
      for (size_t i = 0; i < words.size(); ++i) {
        if (keywords.count(words[i]) == 0) continue;
        size_t name = i + 1;
        while (name < words.size() && between.count(words[name]) == 1) ++name;
        if (name < words.size()) names.insert(words[name]);
      }
    }
  }
  return names;
}

// The outermost name of a symbol: the class of a member, the type of a type's data.
std::string outermostName(std::string symbol) {
  for (const char* prefix : {"typeinfo name for ", "typeinfo for ", "vtable for ", "VTT for ", "guard variable for "}) {
    if (symbol.starts_with(prefix)) symbol.erase(0, std::char_traits<char>::length(prefix));
  }
  size_t end = 0;
  while (end < symbol.size() && (std::isalnum(static_cast<unsigned char>(symbol[end])) || symbol[end] == '_')) ++end;
  return symbol.substr(0, end);
}

TEST(Exports, ServersPluginsAndTheParserExportOnlyTheirEntryPoints) {
  using Names = std::set<std::string>;
  const Names isapi{"GetExtensionVersion", "HttpExtensionProc", "TerminateExtension"};
  const struct {
    const char* library;
    Names entryPoints;
  } cases[] = {
      {"libfgwServer.so",
       {"UFSServer_ProcessRequest", "UFSServer_ShutDown", "UFSServer_SetMaxODBCConnectionsPerDSN",
        "UFSServer_SetODBCConnectionTimeout", "UFSServer_decryptString"}},
      {"libfgwRepServer.so", {"UFGRepServer_ProcessRequest", "UFGRepServer_ShutDown"}},
      {"libfgwCmdParser.so", {"CreateParser"}},
      {"FGWAPP.so", isapi},
      {"FGWREP.so", isapi},
      {"fgwappNSAPI.so", {"fgRequest"}},
      {"fgwrepNSAPI.so", {"fgRepRequest"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    const std::vector<std::string> symbols = exportedSymbols(c.library, false);
    EXPECT_EQ(Names(symbols.begin(), symbols.end()), c.entryPoints);
  }
}

// Each symbol's outermost name must be one that a public header declares, or that of a standard
// type instantiated over such names.
TEST(Exports, LibrariesExportNothingTheirPublicHeadersDoNotDeclare) {
  std::set<std::string> allowed = publicNames();
  ASSERT_TRUE(allowed.count("UFGModelFactory") && allowed.count("ICOErrorHandler") && allowed.count("CFCConnectionPool"));
  // Standard instantiations, and the types of functions taking and returning only built-in types.
  for (const char* name : {"std", "__gnu_cxx", "long", "int", "unsigned", "void", "bool", "char"}) allowed.insert(name);
  for (const char* library : {"libfgwcore.so", "libfgwCommon.so", "libfgwModel.so", "libfgwFileInput.so",
                              "libfgwFileOutput.so", "libfgwODBC.so", "libfgwDMS.so"}) {
    SCOPED_TRACE(library);
    const std::vector<std::string> symbols = exportedSymbols(library, true);
    EXPECT_FALSE(symbols.empty());
    for (const std::string& symbol : symbols) EXPECT_EQ(allowed.count(outermostName(symbol)), 1u) << symbol;
  }
}

}  // namespace
