/*
 * Works out where a new application goes, checks its name and folder, and counts the contents of a
 * model. InitialLocation and NameRule only compute paths, while FailedChecks asks the utility
 * object and the file system and gathers a message for each failed check. RefusalText puts the
 * heading in front of those lines. Statistics reads four collections and raises through Check when
 * one cannot be had, so it never returns partial rows.
 */
#include "forms/clsNewApp.h"

#include <string_view>

#include "FGAUTOMODELLib.h"
#include "FGAUTOUTILITYLib.h"
#include "shell/clsPath.h"
#include "shell/modAutomation.h"
#include "shell/modFileSystem.h"
#include "shell/modGlobal.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

namespace clsNewApp {

namespace {

using modAutomation::Check;

constexpr const char* kLineEnd = "\r\n\r\n";

template <class Collection>
int32_t countOf(Collection* collection) {
  int32_t count = 0;
  Check(collection->get_Count(&count));
  return count;
}

}  // namespace

std::string NameRule(const std::string& location, const std::string& previousName, const std::string& newName) {
  const std::string tail = "/" + previousName;
  // The size is tested first because the subtraction would wrap round for a location shorter than
  // the tail. The "/" in the tail makes whole folder names match: with previous name "App",
  // "/x/MyApp" is not taken as ending in it.
  if (location.size() >= tail.size() && location.compare(location.size() - tail.size(), tail.size(), tail) == 0) {
    clsPath path;
    path.Value(location);
    // The name is appended directly, which relies on Directory() ending with its separator.
    return path.Directory() + newName;
  }
  return modUtility::AddBackslash(location) + newName;
}

bool IsSwallowedNameCharacter(char32_t character) {
  // A plain set of characters: the brackets and the hyphen are members themselves, not pattern
  // syntax.
  constexpr std::u32string_view swallowed = U"[#]-\"*\\/|?<>";
  return swallowed.find(character) != std::u32string_view::npos;
}

std::string InitialLocation(const std::string& location, const std::string& defaultAppFolder,
                            const std::string& programFolder) {
  if (!location.empty()) return location;
  if (!defaultAppFolder.empty()) return defaultAppFolder;
  return modUtility::AddBackslash(programFolder) + "Apps";
}

std::string FailedChecks(const std::string& name, const std::string& location) {
  std::string lines;
  BSTR text = platform::toBstr(name);
  VARIANT_BOOL valid = VARIANT_FALSE;
  const HRESULT asked = modGlobal::gUtility().IsValidFileName(text, &valid);
  // Freed before the result is checked, since Check can throw and nothing else would release the
  // string.
  SysFreeString(text);
  Check(asked);
  if (valid == VARIANT_FALSE) lines += modResources::LoadResString(1046) + kLineEnd;

  // Without its trailing separator the folder is the last part of the path, so Directory() below
  // gives its parent.
  const std::string folder = modUtility::RemoveBackslash(location);
  clsPath path;
  path.Value(folder);
  if (!modFileSystem::DirectoryExists(modUtility::RemoveBackslash(path.Directory())))
    lines += modResources::LoadResString(1047) + kLineEnd;
  // An existing folder is accepted as long as it is empty.
  if (modFileSystem::DirectoryExists(folder) && !modFileSystem::IsFolderEmpty(folder))
    lines += modResources::LoadResString(1048) + kLineEnd;
  return lines;
}

std::string RefusalText(const std::string& failedChecks) {
  return modResources::LoadResString(1049) + kLineEnd + failedChecks;
}

std::vector<std::pair<std::string, std::string>> Statistics(IFAModel& model) {
  platform::ComPtr<IFAPageCollection> pages;
  Check(model.get_Pages(pages.put()));
  platform::ComPtr<IFALinkCollection> links;
  Check(model.get_Links(links.put()));
  platform::ComPtr<IFAScriptMgr> scriptManager;
  Check(model.get_ScriptMgr(scriptManager.put()));
  platform::ComPtr<IFAScriptBlockCollection> scripts;
  Check(scriptManager->get_ScriptBlocks(scripts.put()));
  platform::ComPtr<IFADynamoMgr> dynamoManager;
  Check(model.get_DynamoMgr(dynamoManager.put()));
  platform::ComPtr<IFADynamoCollection> dynamos;
  Check(dynamoManager->get_Dynamos(dynamos.put()));
  const int32_t counts[] = {countOf(pages.get()), countOf(links.get()), countOf(scripts.get()),
                            countOf(dynamos.get())};
  std::vector<std::pair<std::string, std::string>> rows;
  // Names and counts pair up by position: string 5602 labels counts[2], the scripts. The array's
  // order must follow the string numbers.
  for (int32_t i = 0; i < 4; ++i) rows.emplace_back(modResources::LoadResString(5600 + i), std::to_string(counts[i]));
  return rows;
}

}  // namespace clsNewApp
