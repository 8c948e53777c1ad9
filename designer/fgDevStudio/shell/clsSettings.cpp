/*
 * Maps the designer's settings, folder lists and window placements to registry values, reading or
 * writing the registry on each call instead of caching. User settings lie under HKEY_CURRENT_USER
 * at the product key plus a sub-key, installation facts and folder lists under HKEY_LOCAL_MACHINE.
 * They share one accessor, gRegistry(), which each operation points at its own key first, so one
 * use must be finished before the next begins. The text, number and flag helpers carry the rest:
 * fonts, forms, splitters and list views are stored as groups of such values under a key of their
 * own.
 */
#include "shell/clsSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

#include "FGAUTOUTILITYLib.h"
#include "forms/ctlSplitter.h"
#include "platform/com/bstr.h"
#include "platform/com/font.h"
#include "platform/window.h"
#include "shell/RaisedError.h"
#include "shell/clsMRUFileList.h"
#include "shell/clsRegistry.h"
#include "shell/modFileSystem.h"
#include "shell/modGlobal.h"

namespace {

using modGlobal::gRegistry;

// A key path of the utility server, read afresh each time.
std::string utilityKey(HRESULT (IFAUtility::*getter)(BSTR*)) {
  BSTR text = nullptr;
  const HRESULT hr = (modGlobal::gUtility().*getter)(&text);
  // The text is converted and freed before hr is tested, so the throw leaves no BSTR behind.
  std::string key = platform::fromBstr(text);
  SysFreeString(text);
  if (FAILED(hr)) throw RaisedError(hr, "clsSettings", "Cannot read the registry base of the installation");
  return key;
}

std::string productKey() { return utilityKey(&IFAUtility::get_RegistryBaseProduct); }
std::string installationKey() { return utilityKey(&IFAUtility::get_RegistryBaseKestrin); }

// A number stored where text is expected still reads, as decimal digits; raw bytes give the
// fallback.
std::string textOf(const RegistryValue& value, const std::string& fallback) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
  return fallback;
}

// Text is not parsed, so a stored "20" gives the fallback, not 20.
int32_t numberOf(const RegistryValue& value, int32_t fallback) {
  if (const auto* number = std::get_if<int32_t>(&value)) return *number;
  return fallback;
}

// The shared accessor, every property an operation depends on set afresh.
clsRegistry& pointAt(int32_t hive, const std::string& key, const std::string& name, int32_t type) {
  // The fallback property is left alone, so a reader must call Default before Value. The reference
  // is to the shared object, and the next pointAt retargets it.
  clsRegistry& registry = gRegistry();
  registry.ClassKey(hive);
  registry.SectionKey(key);
  registry.ValueKey(name);
  registry.ValueType(type);
  return registry;
}

std::string machineText(const std::string& key, const std::string& name) {
  clsRegistry& registry = pointAt(HKEY_LOCAL_MACHINE, key, name, clsRegistry::REG_SZ);
  // Set even though it is empty, because the shared object may still hold the default of an
  // earlier read.
  registry.Default(std::string());
  return textOf(registry.Value(), std::string());
}

// Starts with a backslash because the setting helpers append it directly to the product key.
std::string formKey(const std::string& form) { return "\\Forms\\" + form; }

// The standard font object's size is points times 10000.
constexpr int64_t kSizeUnit = 10000;

// Whole points, a half to the even neighbour.
int32_t wholePoints(int64_t size) {
  // Traced for three sizes: 82500 gives 8 with rest 2500 and stays 8; 85000 is a half on an even 8
  // and stays 8; 95000 is a half on an odd 9 and becomes 10.
  int64_t points = size / kSizeUnit;
  const int64_t rest = size % kSizeUnit;
  if (rest > kSizeUnit / 2 || (rest == kSizeUnit / 2 && points % 2 != 0)) ++points;
  return static_cast<int32_t>(points);
}

constexpr int16_t kNormalWeight = 400;
constexpr int16_t kBoldWeight = 700;
// Weights from here up count as bold when a font is reduced to its Bold flag.
constexpr int16_t kSemiBoldWeight = 600;

platform::ComPtr<IFont> newFont() {
  const std::u16string face = u"Sans Serif";
  // The description holds only a pointer to the face name, so face has to live until the font is
  // created.
  FONTDESC description{sizeof(FONTDESC), face.c_str(), CY{}, kNormalWeight, 1, 0, 0, 0};
  description.cySize.int64 = 8 * kSizeUnit;
  platform::ComPtr<IFont> font;
  const HRESULT hr = OleCreateFontIndirect(&description, IID_IFont, reinterpret_cast<void**>(font.put()));
  if (FAILED(hr)) throw RaisedError(hr, "clsSettings", "Cannot create a font object");
  return font;
}

// The screen the designer's placements are measured against, in twips.
struct ScreenTwips {
  int32_t width = 0;
  int32_t height = 0;
};

ScreenTwips screenTwips() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen both sizes are 0, and RestoreFormState then uses 0 as its limits.
  if (screen == nullptr) return {};
  return {screen->geometry().width() * platform::twipsPerPixelX(),
          screen->geometry().height() * platform::twipsPerPixelY()};
}

// Equal minimum and maximum sizes mark a fixed form, as does the fixed-size dialog flag. Saving
// and restoring use this same test, so such a form keeps its own size.
bool isSizable(const QWidget& form) {
  return form.minimumSize() != form.maximumSize() && !(form.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
}

}  // namespace

clsSettings::clsSettings(DataSourceNames dataSources) : dataSources_(std::move(dataSources)) {}

// ---- The kinds ----

std::string clsSettings::GetStringSetting(const std::string& name, const std::string& subKey,
                                          const std::string& fallback) const {
  // The sub-key is appended as it is, so it must be empty or begin with a backslash; otherwise it
  // would run into the last name of the product key.
  clsRegistry& registry = pointAt(HKEY_CURRENT_USER, productKey() + subKey, name, clsRegistry::REG_SZ);
  registry.Default(fallback);
  // The fallback serves twice: as the accessor's default for a missing value, and here for a value
  // stored as bytes.
  return textOf(registry.Value(), fallback);
}

int32_t clsSettings::GetLongSetting(const std::string& name, const std::string& subKey, int32_t fallback) const {
  clsRegistry& registry = pointAt(HKEY_CURRENT_USER, productKey() + subKey, name, clsRegistry::REG_DWORD);
  registry.Default(fallback);
  return numberOf(registry.Value(), fallback);
}

bool clsSettings::GetBooleanSetting(const std::string& name, const std::string& subKey, bool fallback) const {
  // Any number other than zero reads as true, though SaveBooleanSetting writes only 1 or 0.
  return GetLongSetting(name, subKey, fallback ? 1 : 0) != 0;
}

void clsSettings::SaveStringSetting(const std::string& name, const std::string& subKey, const std::string& text) {
  clsRegistry& registry = pointAt(HKEY_CURRENT_USER, productKey() + subKey, name, clsRegistry::REG_SZ);
  // The accessor stores text with a "%name%" reference as expandable, so GetStringSetting returns
  // it with known variables replaced. A failed write raises from here.
  registry.Value(text);
}

void clsSettings::SaveLongSetting(const std::string& name, const std::string& subKey, int32_t number) {
  clsRegistry& registry = pointAt(HKEY_CURRENT_USER, productKey() + subKey, name, clsRegistry::REG_DWORD);
  registry.Value(number);
}

void clsSettings::SaveBooleanSetting(const std::string& name, const std::string& subKey, bool flag) {
  SaveLongSetting(name, subKey, flag ? 1 : 0);
}

platform::ComPtr<IFont> clsSettings::GetFontSetting(const std::string& subKey) const {
  // A new standard font supplies the fallbacks: each attribute is read from it first, so a value
  // missing from the registry leaves that attribute as it was.
  platform::ComPtr<IFont> font = newFont();
  int16_t weight = kNormalWeight;
  BOOL32 italic = 0, strikethrough = 0, underline = 0;
  font->get_Weight(&weight);
  font->get_Italic(&italic);
  font->get_Strikethrough(&strikethrough);
  font->get_Underline(&underline);
  // Only a flag is stored, so the weight comes back as 700 or 400 and nothing between.
  font->put_Weight(GetBooleanSetting("Bold", subKey, weight >= kSemiBoldWeight) ? kBoldWeight : kNormalWeight);
  font->put_Italic(GetBooleanSetting("Italic", subKey, italic != 0) ? 1 : 0);
  font->put_Strikethrough(GetBooleanSetting("Strikethrough", subKey, strikethrough != 0) ? 1 : 0);
  font->put_Underline(GetBooleanSetting("Underline", subKey, underline != 0) ? 1 : 0);
  BSTR face = nullptr;
  font->get_Name(&face);
  const std::string name = GetStringSetting("Name", subKey, platform::fromBstr(face));
  // The name was copied into a std::string above, so the font's BSTR can go before a new one is
  // made for put_Name, which is freed in turn.
  SysFreeString(face);
  BSTR stored = platform::toBstr(name);
  font->put_Name(stored);
  SysFreeString(stored);
  CY size{};
  font->get_Size(&size);
  // The registry holds whole points. Widening before the multiplication keeps a large stored
  // number from overflowing 32 bits; 8 becomes 80000.
  size.int64 = static_cast<int64_t>(GetLongSetting("Size", subKey, wholePoints(size.int64))) * kSizeUnit;
  font->put_Size(size);
  return font;
}

// The saved form is coarser than the font: a weight of 600 is saved as bold and returns as 700,
// and 8.25 points (82500) is saved as 8 and returns as 80000.
void clsSettings::SaveFontSetting(const std::string& subKey, IFont& font) {
  int16_t weight = kNormalWeight;
  BOOL32 italic = 0, strikethrough = 0, underline = 0;
  font.get_Weight(&weight);
  font.get_Italic(&italic);
  font.get_Strikethrough(&strikethrough);
  font.get_Underline(&underline);
  SaveBooleanSetting("Bold", subKey, weight >= kSemiBoldWeight);
  SaveBooleanSetting("Italic", subKey, italic != 0);
  SaveBooleanSetting("Strikethrough", subKey, strikethrough != 0);
  SaveBooleanSetting("Underline", subKey, underline != 0);
  BSTR face = nullptr;
  font.get_Name(&face);
  const std::string name = platform::fromBstr(face);
  SysFreeString(face);
  SaveStringSetting("Name", subKey, name);
  CY size{};
  font.get_Size(&size);
  SaveLongSetting("Size", subKey, wholePoints(size.int64));
}

// ---- User settings ----

int32_t clsSettings::TestSaveOption() const { return GetLongSetting("TestSaveOption", "", 1); }
void clsSettings::TestSaveOption(int32_t option) { SaveLongSetting("TestSaveOption", "", option); }
bool clsSettings::ReloadLastModel() const { return GetBooleanSetting("ReloadLastModel", "", false); }
void clsSettings::ReloadLastModel(bool reload) { SaveBooleanSetting("ReloadLastModel", "", reload); }
bool clsSettings::SendDeletedPagesToRecycleBin() const {
  return GetBooleanSetting("SendDeletedPagesToRecycleBin", "", true);
}
void clsSettings::SendDeletedPagesToRecycleBin(bool recycle) {
  SaveBooleanSetting("SendDeletedPagesToRecycleBin", "", recycle);
}
bool clsSettings::ShowGrid() const { return GetBooleanSetting("ShowGrid", "", true); }
void clsSettings::ShowGrid(bool show) { SaveBooleanSetting("ShowGrid", "", show); }
bool clsSettings::SnapToGrid() const { return GetBooleanSetting("SnapToGrid", "", true); }
void clsSettings::SnapToGrid(bool snap) { SaveBooleanSetting("SnapToGrid", "", snap); }
int16_t clsSettings::GridSize() const {
  const int32_t size = GetLongSetting("GridSize", "", 20);
  // The registry holds 32 bits, so the number is limited before it is narrowed: 70000 gives 32767,
  // where a plain cast would give 4464.
  return static_cast<int16_t>(std::clamp<int32_t>(size, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}
void clsSettings::GridSize(int16_t pixels) { SaveLongSetting("GridSize", "", pixels); }
int32_t clsSettings::ModelBackColor() const {
  // The cast keeps the bit pattern, which is negative as an int32_t. The accessor writes numbers
  // through uint32_t, so the same bits come back.
  return GetLongSetting("ModelBackColor", "", static_cast<int32_t>(0x8000000Fu));
}
void clsSettings::ModelBackColor(int32_t color) { SaveLongSetting("ModelBackColor", "", color); }
int32_t clsSettings::LinkColor() const { return GetLongSetting("LinkColor", "", 0); }
void clsSettings::LinkColor(int32_t color) { SaveLongSetting("LinkColor", "", color); }
// The colour lies beside the font's values under the same sub-key but is not part of
// GetFontSetting or SaveFontSetting, so saving a font leaves it alone.
int32_t clsSettings::PageLabelFontColor() const { return GetLongSetting("FontColor", "\\PageLabelFont", 0); }
void clsSettings::PageLabelFontColor(int32_t color) { SaveLongSetting("FontColor", "\\PageLabelFont", color); }
int32_t clsSettings::LinkLabelFontColor() const { return GetLongSetting("FontColor", "\\LinkLabelFont", 0); }
void clsSettings::LinkLabelFontColor(int32_t color) { SaveLongSetting("FontColor", "\\LinkLabelFont", color); }
platform::ComPtr<IFont> clsSettings::PageLabelFont() const { return GetFontSetting("\\PageLabelFont"); }
void clsSettings::PageLabelFont(IFont& font) { SaveFontSetting("\\PageLabelFont", font); }
platform::ComPtr<IFont> clsSettings::LinkLabelFont() const { return GetFontSetting("\\LinkLabelFont"); }
void clsSettings::LinkLabelFont(IFont& font) { SaveFontSetting("\\LinkLabelFont", font); }
std::string clsSettings::HtmlEditor() const { return GetStringSetting("HtmlEditor", "", ""); }
void clsSettings::HtmlEditor(const std::string& command) { SaveStringSetting("HtmlEditor", "", command); }
std::string clsSettings::HtmlTemplateFile() const { return GetStringSetting("HtmlTemplateFile", "", ""); }
void clsSettings::HtmlTemplateFile(const std::string& path) { SaveStringSetting("HtmlTemplateFile", "", path); }
std::string clsSettings::DefaultAppFolder() const { return GetStringSetting("DefaultAppFolder", "", ""); }
void clsSettings::DefaultAppFolder(const std::string& folder) { SaveStringSetting("DefaultAppFolder", "", folder); }
bool clsSettings::DynamoManagerIsVisible() const { return GetBooleanSetting("DynamoManagerIsVisible", "", false); }
void clsSettings::DynamoManagerIsVisible(bool visible) { SaveBooleanSetting("DynamoManagerIsVisible", "", visible); }
bool clsSettings::ScriptManagerIsVisible() const { return GetBooleanSetting("ScriptManagerIsVisible", "", false); }
void clsSettings::ScriptManagerIsVisible(bool visible) { SaveBooleanSetting("ScriptManagerIsVisible", "", visible); }
int32_t clsSettings::ErrorHighlightColour() const { return GetLongSetting("ErrorHighlightColour", "", 255); }
void clsSettings::ErrorHighlightColour(int32_t color) { SaveLongSetting("ErrorHighlightColour", "", color); }
bool clsSettings::IgnoreAppValidateWarnings() const {
  return GetBooleanSetting("IgnoreAppValidateWarnings", "", false);
}
void clsSettings::IgnoreAppValidateWarnings(bool ignore) {
  SaveBooleanSetting("IgnoreAppValidateWarnings", "", ignore);
}
std::string clsSettings::IconNormalPage() const { return GetStringSetting("IconNormalPage", "", ""); }
std::string clsSettings::IconEntryPage() const { return GetStringSetting("IconEntryPage", "", ""); }
std::string clsSettings::IconExitPage() const { return GetStringSetting("IconExitPage", "", ""); }
std::string clsSettings::IconErrorPage() const { return GetStringSetting("IconErrorPage", "", ""); }
std::string clsSettings::BackgroundPicture() const { return GetStringSetting("BackgroundPicture", "", ""); }
bool clsSettings::IISVDirsChecked() const { return GetBooleanSetting("IISVDirsChecked", "", false); }
void clsSettings::IISVDirsChecked(bool checked) { SaveBooleanSetting("IISVDirsChecked", "", checked); }

std::string clsSettings::AppServerName() const {
  const std::string name = GetStringSetting("AppServerName", "", "");
  // The test is made here and not through the fallback, so that a value present but empty also
  // gives the standard name.
  return name.empty() ? "fgwapp.dll" : name;
}
std::string clsSettings::RepServerName() const {
  const std::string name = GetStringSetting("RepServerName", "", "");
  return name.empty() ? "fgwrep.dll" : name;
}
std::string clsSettings::RunHost() const {
  const std::string host = GetStringSetting("RunHost", "", "");
  return host.empty() ? "localhost" : host;
}
std::string clsSettings::RunFile() const { return GetStringSetting("RunFile", "", ""); }

// ---- Installation facts ----

std::string clsSettings::DocumentationDir() const {
  return machineText(installationKey() + "\\Rendition Locations", "Documentation");
}
std::string clsSettings::WebContentPath() const {
  return machineText(installationKey() + "\\Rendition Locations", "Webcontent");
}
std::string clsSettings::CgiBinPath() const { return machineText(installationKey() + "\\Rendition Locations", "Cgibin"); }
std::string clsSettings::WebContentVDir() const { return machineText(installationKey() + "\\Web Aliases", "webcontent"); }
std::string clsSettings::CgiBinVDir() const { return "cgi-bin"; }
std::string clsSettings::CgiBinURL() const {
  // Both calls retarget the shared accessor, but each returns a finished string, so the order in
  // which the operands are evaluated does not matter.
  return "http://" + RunHost() + "/" + machineText(installationKey() + "\\Web Aliases", "cgi-bin");
}
std::string clsSettings::AppServerURL() const { return CgiBinURL() + "/" + AppServerName(); }
std::string clsSettings::RepServerURL() const { return CgiBinURL() + "/" + RepServerName(); }

std::string clsSettings::ScriptErrorFileName() const {
  clsRegistry& registry = pointAt(HKEY_LOCAL_MACHINE, productKey(), "Data Directory", clsRegistry::REG_SZ);
  // This call falls between pointAt and Value, so it must not touch the shared accessor.
  const std::string root = modFileSystem::DriveRoot();
  registry.Default(root);
  return textOf(registry.Value(), root) + "/ScriptError.log";
}

std::string clsSettings::WebHostConfigFile() const {
  const std::string locations = installationKey() + "\\Rendition Locations";
  const std::string named = machineText(locations, "WebHostConfig");
  // A configured file wins; the path is derived from the programs folder only when none is named.
  if (!named.empty()) return named;
  std::string programs = machineText(locations, "Programs");
  while (programs.size() > 1 && programs.back() == '/') programs.pop_back();
  // The loop above keeps a lone "/", so an empty text here means that no programs folder is
  // recorded.
  if (programs.empty()) return {};
  const size_t slash = programs.rfind('/');
  // For "/opt/fg/bin/" the trailing slash is gone by now, the last slash is at 7 and the parent is
  // "/opt/fg/", so the file is sought beside the programs folder. A name without a slash leaves a
  // bare file name.
  const std::string parent = slash == std::string::npos ? std::string() : programs.substr(0, slash + 1);
  return parent + "fgwhttpd.conf";
}

namespace {

// A multi-string value: each string followed by one NUL. An empty byte value as the default
// tells a missing value from an empty list.
std::optional<std::vector<std::string>> folderList(const std::string& name) {
  clsRegistry& registry = pointAt(HKEY_LOCAL_MACHINE, productKey(), name, clsRegistry::REG_MULTI_SZ);
  // The accessor returns text for a multi-string, even an empty one, so empty bytes can stand for
  // "missing".
  registry.Default(std::vector<uint8_t>());
  const RegistryValue value = registry.Value();
  if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&value); bytes != nullptr && bytes->empty())
    return std::nullopt;
  std::vector<std::string> folders;
  if (const auto* text = std::get_if<std::string>(&value)) {
    size_t begin = 0;
    while (begin < text->size()) {
      const size_t end = std::min(text->find('\0', begin), text->size());
      // Empty strings are skipped, so "a", NUL, NUL, "b", NUL gives two folders. Text without a
      // NUL, as from a plain string value, gives one.
      if (end > begin) folders.push_back(text->substr(begin, end - begin));
      begin = end + 1;
    }
  }
  // A value that is neither text nor empty bytes gets here with no folders and counts as an empty
  // list, not as missing.
  return folders;
}

void saveFolderList(const std::string& name, const std::vector<std::string>& folders) {
  std::string text;
  // The NUL is added as a one-character string, because the literal "\0" would be read as an empty
  // C string and add nothing.
  for (const std::string& folder : folders) text += folder + std::string(1, '\0');
  pointAt(HKEY_LOCAL_MACHINE, productKey(), name, clsRegistry::REG_MULTI_SZ).Value(text);
}

}  // namespace

std::optional<std::vector<std::string>> clsSettings::ApplicationFolders() const {
  return folderList("Application Folders");
}
void clsSettings::ApplicationFolders(const std::vector<std::string>& folders) {
  saveFolderList("Application Folders", folders);
}
std::optional<std::vector<std::string>> clsSettings::ReportFolders() const { return folderList("Report Folders"); }
void clsSettings::ReportFolders(const std::vector<std::string>& folders) { saveFolderList("Report Folders", folders); }

// ---- Metadata options ----

void clsSettings::SetMetadataOptions(const std::string& dataSource, bool fetch, bool fetchUnqualified,
                                     int32_t tableLimit, const std::string& catalogFilter,
                                     const std::string& schemaFilter) {
  // The data source name becomes the name of a sub-key, which CleanMetadataOptions later compares
  // with the known sources.
  const std::string key = "\\Metadata Options\\" + dataSource;
  SaveBooleanSetting("Fetch", key, fetch);
  SaveBooleanSetting("FetchUnqualified", key, fetchUnqualified);
  SaveLongSetting("TableLimit", key, tableLimit);
  SaveStringSetting("CatalogFilter", key, catalogFilter);
  SaveStringSetting("SchemaFilter", key, schemaFilter);
}

void clsSettings::GetMetadataOptions(const std::string& dataSource, bool& fetch, bool& fetchUnqualified,
                                     int32_t& tableLimit, std::string& catalogFilter,
                                     std::string& schemaFilter) const {
  const std::string key = "\\Metadata Options\\" + dataSource;
  // A data source without saved options gets these values: fetching on, unqualified fetching off,
  // a limit of 0 and empty filters.
  fetch = GetBooleanSetting("Fetch", key, true);
  fetchUnqualified = GetBooleanSetting("FetchUnqualified", key, false);
  tableLimit = GetLongSetting("TableLimit", key, 0);
  catalogFilter = GetStringSetting("CatalogFilter", key, "");
  schemaFilter = GetStringSetting("SchemaFilter", key, "");
}

void clsSettings::CleanMetadataOptions() {
  // An unreadable list would make every data source look gone.
  const std::optional<std::vector<std::string>> sources =
      dataSources_ ? dataSources_() : std::optional<std::vector<std::string>>();
  // Having no callback also ends here, so nothing is deleted unless a list was obtained.
  if (!sources) return;
  const std::string optionsKey = productKey() + "\\Metadata Options";
  clsRegistry& registry = gRegistry();
  registry.ClassKey(HKEY_CURRENT_USER);
  registry.SectionKey(optionsKey);
  std::vector<std::string> sections;
  int32_t count = 0;
  // The names are collected in full before any deletion, because removing keys during an
  // enumeration by index would shift those still to come.
  registry.EnumerateSections(sections, count);
  for (const std::string& section : sections) {
    // The rfind from position 0 tests for a prefix, so sections that begin with "DMS:" are kept
    // without being looked up.
    if (section.rfind("DMS:", 0) == 0) continue;
    const QString name = QString::fromStdString(section);
    const bool exists = std::any_of(sources->begin(), sources->end(), [&](const std::string& source) {
      // The comparison ignores case, so options saved under "Sales" are kept while a source named
      // "SALES" exists.
      return name.compare(QString::fromStdString(source), Qt::CaseInsensitive) == 0;
    });
    if (exists) continue;
    registry.ClassKey(HKEY_CURRENT_USER);
    // SectionKey still names the parent after the enumeration or the previous section after a
    // deletion, so the path is set for each one.
    registry.SectionKey(optionsKey + "\\" + section);
    // DeleteKey raises for a section that has sub-keys, and the exception ends the cleanup with
    // the remaining sections untouched.
    registry.DeleteKey();
  }
}

// ---- Recent files ----

void clsSettings::LoadMRUList(clsMRUFileList& list) const {
  clsRegistry& registry = gRegistry();
  registry.ClassKey(HKEY_CURRENT_USER);
  registry.SectionKey(productKey() + "\\MRU List");
  // Only the hive and key are set here; the value name, type and default are still those of the
  // accessor's last use, so the list must set what it needs.
  list.Load(registry);
}

void clsSettings::SaveMRUList(clsMRUFileList& list) {
  clsRegistry& registry = gRegistry();
  registry.ClassKey(HKEY_CURRENT_USER);
  registry.SectionKey(productKey() + "\\MRU List");
  list.Save(registry);
}

// ---- Placements ----

void clsSettings::SaveFormState(const QWidget& form) {
  const std::string key = formKey(form.objectName().toStdString());
  SaveBooleanSetting("Maximized", key, form.isMaximized());
  // The flag is already saved, but the placement from the last normal state stays in the registry,
  // so a form closed while maximised still has a normal size to return to.
  if (form.isMaximized() || form.isMinimized()) return;
  // Outer position and size, as the window manager places it.
  const QRect outer = form.frameGeometry();
  // Stored in twips, so that a placement does not depend on the pixel scale: 100 pixels at 15
  // twips are saved as 1500.
  SaveLongSetting("Left", key, outer.x() * platform::twipsPerPixelX());
  SaveLongSetting("Top", key, outer.y() * platform::twipsPerPixelY());
  if (!isSizable(form)) return;
  SaveLongSetting("Width", key, outer.width() * platform::twipsPerPixelX());
  SaveLongSetting("Height", key, outer.height() * platform::twipsPerPixelY());
}

void clsSettings::RestoreFormState(QWidget& form) const {
  const std::string key = formKey(form.objectName().toStdString());
  const int32_t tppX = platform::twipsPerPixelX();
  const int32_t tppY = platform::twipsPerPixelY();
  const ScreenTwips screen = screenTwips();
  // The size comes before the position, because centring below uses the form's new width and
  // height.
  if (isSizable(form)) {
    const QRect outer = form.frameGeometry();
    // Without a saved width the present outer width is used, and either is limited to the screen
    // in case it was saved on a larger one.
    const int32_t width = std::clamp(GetLongSetting("Width", key, outer.width() * tppX), 0, screen.width);
    const int32_t height = std::clamp(GetLongSetting("Height", key, outer.height() * tppY), 0, screen.height);
    const int32_t frameWidth = outer.width() - form.width();
    const int32_t frameHeight = outer.height() - form.height();
    // The saved size includes the frame but resize takes the inner size: 6000 twips at 15 are 400
    // pixels, less 8 of frame gives 392.
    form.resize(std::max(0, width / tppX - frameWidth), std::max(0, height / tppY - frameHeight));
  }
  const bool maximized = GetBooleanSetting("Maximized", key, false);
  // The fallback of -1 stands for "never saved" and fails the range test below, which centres the
  // form.
  int32_t left = GetLongSetting("Left", key, -1);
  int32_t top = GetLongSetting("Top", key, -1);
  // A saved position left of or above the primary screen's origin is negative and is treated like
  // a missing one.
  if (left < 0 || top < 0 || left > screen.width || top > screen.height) {
    // On a screen of 1920 pixels at 15 twips, a form 800 wide gets 14400 - 6000 = 8400 twips,
    // which is 560 pixels.
    left = screen.width / 2 - (form.width() * tppX) / 2;
    top = screen.height / 2 - (form.height() * tppY) / 2;
  }
  form.move(left / tppX, top / tppY);
  // The state last: moving a window drops its maximised state, and the normal placement
  // underneath is what it returns to.
  const Qt::WindowStates others = form.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
  form.setWindowState(maximized ? (others | Qt::WindowMaximized) : others);
}

namespace {

std::string splitterKey(const ctlSplitter& splitter) {
  const QWidget* form = splitter.Parent();
  // Nests the splitter under its form, so equal splitter names on different forms do not collide.
  // Without a parent the form name is empty.
  return formKey(form != nullptr ? form->objectName().toStdString() : std::string()) + "\\" + splitter.name();
}

// Rounds by the current rounding mode, by default a half to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4.
int32_t twipsOf(float value) { return static_cast<int32_t>(std::nearbyint(value)); }

}  // namespace

void clsSettings::SaveSplitterState(const ctlSplitter& splitter) {
  const std::string key = splitterKey(splitter);
  SaveLongSetting("Left", key, twipsOf(splitter.Left()));
  SaveLongSetting("Top", key, twipsOf(splitter.Top()));
  SaveLongSetting("Height", key, twipsOf(splitter.Height()));
  SaveLongSetting("Width", key, twipsOf(splitter.Width()));
}

void clsSettings::RestoreSplitterState(ctlSplitter& splitter) const {
  const std::string key = splitterKey(splitter);
  // A value never saved falls back to the splitter's present one, which is set again rounded to
  // whole twips.
  splitter.setLeft(static_cast<float>(GetLongSetting("Left", key, twipsOf(splitter.Left()))));
  splitter.setTop(static_cast<float>(GetLongSetting("Top", key, twipsOf(splitter.Top()))));
  splitter.setHeight(static_cast<float>(GetLongSetting("Height", key, twipsOf(splitter.Height()))));
  splitter.setWidth(static_cast<float>(GetLongSetting("Width", key, twipsOf(splitter.Width()))));
}

void clsSettings::SaveListViewState(const IListViewState& listView) {
  const std::string key = formKey(listView.ParentFormName()) + "\\" + listView.Name();
  SaveBooleanSetting("Sorted", key, listView.Sorted());
  SaveLongSetting("SortKey", key, listView.SortKey());
  SaveLongSetting("SortOrder", key, listView.SortOrder());
  // Columns are numbered from 1 and saved by position, so the values are "Column1", "Column2" and
  // so on.
  for (int32_t column = 1; column <= listView.ColumnCount(); ++column)
    SaveLongSetting("Column" + std::to_string(column), key, listView.ColumnWidth(column));
}

void clsSettings::RestoreListViewState(IListViewState& listView) const {
  const std::string key = formKey(listView.ParentFormName()) + "\\" + listView.Name();
  // The key and order are read with the list's present values as fallbacks, so a list never saved
  // keeps its own sorting.
  listView.SortKey(GetLongSetting("SortKey", key, listView.SortKey()));
  listView.SortOrder(GetLongSetting("SortOrder", key, listView.SortOrder()));
  // Last, so that the list sorts once, with the restored key and order.
  listView.Sorted(GetBooleanSetting("Sorted", key, listView.Sorted()));
  // The loop follows the present column count: a column added since the last save keeps its width,
  // and saved widths beyond the count are not read.
  for (int32_t column = 1; column <= listView.ColumnCount(); ++column)
    listView.ColumnWidth(column, GetLongSetting("Column" + std::to_string(column), key, listView.ColumnWidth(column)));
}
