// Builds the sample application that scripts/demo serves, and writes the settings a local
// installation needs to serve it.
//   fgw_example build OUTFOLDER PAGEFOLDER   model, page files and database into OUTFOLDER
//   fgw_example register APPFOLDER WEBFOLDER registry values of the installation of this program
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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
constexpr uint32_t kMaxRequestBody = 4u * 1024 * 1024;
const char* const kPages[] = {"Start", "Region", "North", "Elsewhere", "Finish", "Oops"};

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
// both branches end on the exit page, whose report script names the region.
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

  IFGDynamo& regions = *model.getDynamoMgr()->addDynamo("Regions");
  regions.setDescription("The regions a person can choose");
  regions.setDSN(kDataSource);
  regions.setSQL("SELECT name FROM regions ORDER BY name");
  regions.setDataHeader("<select name=\"Region\" id=\"region\">\r\n");
  regions.setDataRowFmt("<option value=\"<%GetDataCol(1)%>\"><%GetDataCol(1)%></option>\r\n");
  regions.setDataFooter("</select>\r\n");

  IFGScriptMgr& scripts = *model.getScriptMgr();
  scripts.addBlock(-1)->setScript("Report \"Regions\"");
  IFGScriptBlock& north = *scripts.addBlock(-1);
  north.setScript("Filter \"Region = North\"");
  north.getCondition()->addRelationalExpr("Region", 1, "\"North\"", 1);
}

int build(const fs::path& out, const fs::path& pages) {
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) return fail("cannot make " + out.string() + ": " + ec.message());
  std::unique_ptr<IFGModel> model(&UFGModelFactory::createModel());
  describe(*model);
  for (const char* page : kPages) {
    fs::copy_file(pages / (std::string(page) + ".htm"), out / (std::string(page) + ".htm"),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(std::string("cannot copy page ") + page + ": " + ec.message());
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
  const int rc = sqlite3_exec(db, fileText(pages / "regions.sql").c_str(), nullptr, nullptr, &message);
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

int registerInstallation(const fs::path& appFolder, const fs::path& webFolder) {
  using platform::Registry;
  constexpr auto LM = Registry::Hive::LocalMachine;
  const std::string base = UFCInstallInfo::getRegistryBase();
  std::string programs = UFCInstallInfo::getProgramsPath();
  if (programs.size() > 1 && programs.back() == '/') programs.pop_back();
  const std::string locations = base + "\\Rendition Locations";
  const std::string product = base + "\\Fieldgate";
  const bool ok = set(Registry::setString(LM, locations, "Programs", programs), "Programs") &&
                  set(Registry::setString(LM, locations, "Webcontent", fs::absolute(webFolder).string()), "Webcontent") &&
                  set(Registry::setString(LM, base + "\\Web Aliases", "Webcontent", "/fgweb"), "Web Aliases") &&
                  set(Registry::setMultiString(LM, product, "Application Folders", {fs::absolute(appFolder).string()}),
                      "Application Folders") &&
                  set(Registry::setDword(LM, product, "Max Request Body", kMaxRequestBody), "Max Request Body");
  if (!ok) return 1;
  std::printf("registry: %s\n", Registry::hiveFile(LM).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc == 4 && command == "build") return build(argv[2], argv[3]);
  if (argc == 4 && command == "register") return registerInstallation(argv[2], argv[3]);
  std::fprintf(stderr, "usage: fgw_example build OUTFOLDER PAGEFOLDER | register APPFOLDER WEBFOLDER\n");
  return 2;
}
