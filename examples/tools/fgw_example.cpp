// Builds the sample application that scripts/demo serves, and writes the settings a local
// installation needs to serve it.
//   fgw_example build OUTFOLDER SOURCEFOLDER             model, pages, report and database into OUTFOLDER
//   fgw_example register APPFOLDER WEBFOLDER DATAFOLDER [--documentation FOLDER] [--webhost-config FILE]
//                        [--folder FOLDER]...
//                                                        registry values of the installation of this
//                                                        program; each --folder is one more application
//                                                        and report folder
//   fgw_example designer-settings RUNHOST APPFOLDER      the designer's settings of this user: the host
//                                                        its test runs go to, its default application
//                                                        folder
//   fgw_example report-program-id                        the program identifier under which the
//                                                        report server looks for the report product
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CFCStringLogErrorHandler.h"
#include "IFGDynamo.h"
#include "IFGDynamoMgr.h"
#include "IFGExpression.h"
#include "IFGLink.h"
#include "IFGModel.h"
#include "IFGScriptBlock.h"
#include "IFGScriptMgr.h"
#include "UFCInstallInfo.h"
#include "UFGFileOutput.h"
#include "UFGModelFactory.h"
#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDataSource = "FieldgateSample";
// The URL path under which fgwhttpd serves the web content folder, without its leading "/".
constexpr const char* kWebAlias = "fgweb";
// The URL path of the plug-ins, without its leading "/": the designer's test runs post to the
// application plug-in under it.
constexpr const char* kPlugInAlias = "fgw";
// The report the exit page asks for, beside the model.
constexpr const char* kReportToRun = "sample.rep";
const char* const kPages[] = {"Start", "Region", "North", "Elsewhere", "Finish", "Oops"};
// The report and its catalog, in the report product's own formats.
const char* const kReportFiles[] = {"sample.rep", "sample.cat"};

int fail(const std::string& message) {
  std::fprintf(stderr, "fgw_example: %s\n", message.c_str());
  return 1;
}

std::string fileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Start asks for a name, Region for a region from the database; the region picks the branch;
// both branches end on the exit page, whose report script selects the region's sales and names
// the user; the northern office gets a title of its own.
void describe(IFGModel& model) {
  for (const char* page : kPages) model.addPage(page);
  model.addLink("Start", "Region");
  model.addLink("Region", "North")->getCondition()->addRelationalExpr("Region", 1, "\"North\"", 1);
  model.addLink("Region", "Elsewhere");
  model.addLink("North", "Finish");
  model.addLink("Elsewhere", "Finish");
  model.setEntryPage("Start");
  model.setExitPage("Finish");
  model.setErrorPage("Oops");
  model.setDeployable(true);
  model.setReportToRun(kReportToRun);

  IFGDynamo& regions = *model.getDynamoMgr()->addDynamo("Regions");
  regions.setDescription("The regions a person can choose");
  regions.setDSN(kDataSource);
  regions.setSQL("SELECT name FROM regions ORDER BY name");
  regions.setDataHeader("<select name=\"Region\" id=\"region\">\r\n");
  regions.setDataRowFmt(
      "<option value=\"<%GetDataCol(1,\"true\")%>\"><%GetDataCol(1,\"true\")%></option>\r\n");
  regions.setDataFooter("</select>\r\n");

  IFGScriptMgr& scripts = *model.getScriptMgr();
  scripts.addBlock(-1)->setScript(
      "AddDataItem(\"Prepared for\", \"<%GetUserVar(\"Name\")%>\")\r\n"
      "GetQuery().AndFilterBy(\"region = '<%GetUserVar(\"Region\")%>'\")\r\n"
      "GetQuery().SortBy(\"amount\", \"Descending\")");
  IFGScriptBlock& north = *scripts.addBlock(-1);
  north.setScript("GetReportObject(\"Title\").SetText(\"Fieldgate sample: sales of the northern office\")");
  north.getCondition()->addRelationalExpr("Region", 1, "\"North\"", 1);
}

int build(const fs::path& out, const fs::path& sources) {
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) return fail("cannot make " + out.string() + ": " + ec.message());
  std::unique_ptr<IFGModel> model(&UFGModelFactory::createModel());
  describe(*model);
  for (const char* page : kPages) {
    fs::copy_file(sources / (std::string(page) + ".htm"), out / (std::string(page) + ".htm"),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(std::string("cannot copy page ") + page + ": " + ec.message());
  }
  for (const char* file : kReportFiles) {
    fs::copy_file(sources / file, out / file, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(std::string("cannot copy ") + file + ": " + ec.message());
  }
  CFCStringLogErrorHandler errors;
  if (!UFGFileOutput::store((out / "sample.fgm").string(), *model, errors))
    return fail("cannot store the model: " + errors.getErrorMsg());

  const fs::path database = out / "sample.db";
  fs::remove(database, ec);
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return fail("cannot make " + database.string());
  }
  char* message = nullptr;
  const int rc = sqlite3_exec(db, fileText(sources / "sample.sql").c_str(), nullptr, nullptr, &message);
  const std::string why = message != nullptr ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  if (rc != SQLITE_OK) return fail("cannot fill " + database.string() + ": " + why);
  return 0;
}

bool set(int32_t status, const std::string& what) {
  if (status == platform::Registry::Success) return true;
  std::fprintf(stderr, "fgw_example: cannot write %s (status %d)\n", what.c_str(), static_cast<int>(status));
  return false;
}

// The folders the report server expects to exist: the data directory for the script error log
// and the web content's Fieldgate/Temp, where published reports go.
bool makeFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec) return true;
  std::fprintf(stderr, "fgw_example: cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
  return false;
}

std::string absolutePath(const fs::path& path) { return fs::absolute(path).lexically_normal().string(); }

// What register takes besides its three folders.
struct InstallationOptions {
  std::string documentation;
  std::string webHostConfig;
  std::vector<std::string> folders;
};

bool parseOptions(int argc, char** argv, int first, InstallationOptions& options) {
  for (int i = first; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "fgw_example: %s needs a value\n", option.c_str());
      return false;
    }
    const std::string value = absolutePath(argv[i + 1]);
    if (option == "--documentation") {
      options.documentation = value;
    } else if (option == "--webhost-config") {
      options.webHostConfig = value;
    } else if (option == "--folder") {
      options.folders.push_back(value);
    } else {
      std::fprintf(stderr, "fgw_example: unknown option %s\n", option.c_str());
      return false;
    }
  }
  return true;
}

int registerInstallation(const fs::path& appFolder, const fs::path& webFolder, const fs::path& dataFolder,
                         const InstallationOptions& options) {
  using platform::Registry;
  constexpr auto LM = Registry::Hive::LocalMachine;
  const std::string base = UFCInstallInfo::getRegistryBase();
  std::string programs = UFCInstallInfo::getProgramsPath();
  if (programs.size() > 1 && programs.back() == '/') programs.pop_back();
  const std::string app = absolutePath(appFolder);
  const std::string web = absolutePath(webFolder);
  const std::string data = absolutePath(dataFolder);
  if (!makeFolder(fs::path(web) / "Fieldgate" / "Temp") || !makeFolder(data)) return 1;
  std::vector<std::string> folders = {app};
  for (const std::string& folder : options.folders) {
    if (!makeFolder(folder)) return 1;
    folders.push_back(folder);
  }
  if (!options.documentation.empty() && !makeFolder(options.documentation)) return 1;
  const std::string locations = base + "\\Rendition Locations";
  const std::string aliases = base + "\\Web Aliases";
  const std::string product = base + "\\Fieldgate";
  // The plug-ins live in the programs folder.
  const bool ok = set(Registry::setString(LM, locations, "Programs", programs), "Programs") &&
                  set(Registry::setString(LM, locations, "Cgibin", programs), "Cgibin") &&
                  set(Registry::setString(LM, locations, "Webcontent", web), "Webcontent") &&
                  set(Registry::setString(LM, aliases, "Webcontent", kWebAlias), "Web Aliases") &&
                  set(Registry::setString(LM, aliases, "cgi-bin", kPlugInAlias), "Web Aliases") &&
                  set(Registry::setMultiString(LM, product, "Application Folders", folders), "Application Folders") &&
                  set(Registry::setMultiString(LM, product, "Report Folders", folders), "Report Folders") &&
                  set(Registry::setString(LM, product, "Data Directory", data), "Data Directory");
  if (!ok) return 1;
  // An installation laid out again without one of these loses the old value.
  const auto optional = [&](const char* name, const std::string& value) {
    if (!value.empty()) return set(Registry::setString(LM, locations, name, value), name);
    Registry::deleteValue(LM, locations, name);
    return true;
  };
  if (!optional("Documentation", options.documentation) || !optional("WebHostConfig", options.webHostConfig))
    return 1;
  // The signing key lives in script.key beside the hive now; a clear copy here is for anyone.
  Registry::deleteValue(LM, product, "Script Key");
  std::printf("registry: %s\n", Registry::hiveFile(LM).c_str());
  return 0;
}

// The user's designer settings, in this user's hive under the product key.
int writeDesignerSettings(const std::string& runHost, const fs::path& appFolder) {
  using platform::Registry;
  constexpr auto CU = Registry::Hive::CurrentUser;
  const std::string product = UFCInstallInfo::getRegistryBase() + "\\Fieldgate";
  const std::string folder = absolutePath(appFolder);
  if (!makeFolder(folder)) return 1;
  return set(Registry::setString(CU, product, "RunHost", runHost), "RunHost") &&
                 set(Registry::setString(CU, product, "DefaultAppFolder", folder), "DefaultAppFolder")
             ? 0
             : 1;
}

// The company name, "Tablon.Application" and the rendition suffix: the "Tablon Rendition" setting
// when there is one, else a dot and the rendition name.
int printReportProgramId() {
  using platform::Registry;
  std::string suffix;
  if (Registry::queryString(Registry::Hive::LocalMachine, UFCInstallInfo::getRegistryBase() + "\\Fieldgate",
                            "Tablon Rendition", suffix) != Registry::Success)
    suffix = "." + UFCInstallInfo::getRendition();
  std::printf("%s\n", (UFCInstallInfo::getCompany() + "Tablon.Application" + suffix).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc == 4 && command == "build") return build(argv[2], argv[3]);
  if (argc >= 5 && command == "register") {
    InstallationOptions options;
    if (!parseOptions(argc, argv, 5, options)) return 2;
    return registerInstallation(argv[2], argv[3], argv[4], options);
  }
  if (argc == 4 && command == "designer-settings") return writeDesignerSettings(argv[2], argv[3]);
  if (argc == 2 && command == "report-program-id") return printReportProgramId();
  std::fprintf(stderr,
               "usage: fgw_example build OUTFOLDER SOURCEFOLDER | register APPFOLDER WEBFOLDER DATAFOLDER"
               " [--documentation FOLDER] [--webhost-config FILE] [--folder FOLDER]... |"
               " designer-settings RUNHOST APPFOLDER | report-program-id\n");
  return 2;
}
