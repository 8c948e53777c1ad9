#pragma once
// The designer's view of its configuration: the developer's options and window placements under
// the product key in the user's hive, and the installation's folders and web aliases, read only,
// in the machine's hive. Every property reads or writes the registry when it is used; nothing is
// cached. All access goes through the shared registry accessor; its failures pass to the caller.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/comptr.h"

class IFont;
class QWidget;
class clsMRUFileList;
class ctlSplitter;

// A list view as its sorting and column widths are kept. Columns count from 1; widths in twips.
// Setting Sorted to true sorts with the current key and order.
class IListViewState {
 public:
  virtual ~IListViewState() = default;
  virtual std::string ParentFormName() const = 0;
  virtual std::string Name() const = 0;
  virtual bool Sorted() const = 0;
  virtual void Sorted(bool sorted) = 0;
  virtual int32_t SortKey() const = 0;
  virtual void SortKey(int32_t key) = 0;
  virtual int32_t SortOrder() const = 0;
  virtual void SortOrder(int32_t order) = 0;
  virtual int32_t ColumnCount() const = 0;
  virtual int32_t ColumnWidth(int32_t column) const = 0;
  virtual void ColumnWidth(int32_t column, int32_t twips) = 0;
};

// The names of the machine's data sources, or nothing when they cannot be read.
using DataSourceNames = std::function<std::optional<std::vector<std::string>>()>;

class clsSettings {
 public:
  // dataSources feeds CleanMetadataOptions; without one the list counts as unreadable.
  explicit clsSettings(DataSourceNames dataSources = {});

  int32_t TestSaveOption() const;
  void TestSaveOption(int32_t option);
  bool ReloadLastModel() const;
  void ReloadLastModel(bool reload);
  bool SendDeletedPagesToRecycleBin() const;
  void SendDeletedPagesToRecycleBin(bool recycle);
  bool ShowGrid() const;
  void ShowGrid(bool show);
  bool SnapToGrid() const;
  void SnapToGrid(bool snap);
  int16_t GridSize() const;
  void GridSize(int16_t pixels);
  int32_t ModelBackColor() const;
  void ModelBackColor(int32_t color);
  int32_t LinkColor() const;
  void LinkColor(int32_t color);
  int32_t PageLabelFontColor() const;
  void PageLabelFontColor(int32_t color);
  int32_t LinkLabelFontColor() const;
  void LinkLabelFontColor(int32_t color);
  // Each read gives a new font object.
  platform::ComPtr<IFont> PageLabelFont() const;
  void PageLabelFont(IFont& font);
  platform::ComPtr<IFont> LinkLabelFont() const;
  void LinkLabelFont(IFont& font);
  std::string HtmlEditor() const;
  void HtmlEditor(const std::string& command);
  std::string HtmlTemplateFile() const;
  void HtmlTemplateFile(const std::string& path);
  std::string DefaultAppFolder() const;
  void DefaultAppFolder(const std::string& folder);
  bool DynamoManagerIsVisible() const;
  void DynamoManagerIsVisible(bool visible);
  bool ScriptManagerIsVisible() const;
  void ScriptManagerIsVisible(bool visible);
  int32_t ErrorHighlightColour() const;
  void ErrorHighlightColour(int32_t color);
  bool IgnoreAppValidateWarnings() const;
  void IgnoreAppValidateWarnings(bool ignore);
  std::string IconNormalPage() const;
  std::string IconEntryPage() const;
  std::string IconExitPage() const;
  std::string IconErrorPage() const;
  std::string BackgroundPicture() const;
  bool IISVDirsChecked() const;
  void IISVDirsChecked(bool checked);
  std::string AppServerName() const;
  std::string RepServerName() const;
  std::string RunHost() const;
  std::string RunFile() const;

  // Installation facts.
  std::string DocumentationDir() const;
  std::string WebContentPath() const;
  std::string CgiBinPath() const;
  std::string WebContentVDir() const;
  std::string CgiBinVDir() const;
  std::string CgiBinURL() const;
  std::string AppServerURL() const;
  std::string RepServerURL() const;
  std::string ScriptErrorFileName() const;
  // The configuration file of the run time's web host: HKEY_LOCAL_MACHINE\B\Rendition Locations,
  // value "WebHostConfig"; when missing, "fgwhttpd.conf" beside the programs folder ("Programs"
  // of the same key), or "" when that is missing too.
  std::string WebHostConfigFile() const;

  // The run time's folder lists in the product key of the machine hive, "Application Folders"
  // and "Report Folders": nothing when the value does not exist (the servers then serve files
  // from anywhere). Written only when the user lets a test run add its folders.
  std::optional<std::vector<std::string>> ApplicationFolders() const;
  void ApplicationFolders(const std::vector<std::string>& folders);
  std::optional<std::vector<std::string>> ReportFolders() const;
  void ReportFolders(const std::vector<std::string>& folders);

  void SetMetadataOptions(const std::string& dataSource, bool fetch, bool fetchUnqualified, int32_t tableLimit,
                          const std::string& catalogFilter, const std::string& schemaFilter);
  void GetMetadataOptions(const std::string& dataSource, bool& fetch, bool& fetchUnqualified, int32_t& tableLimit,
                          std::string& catalogFilter, std::string& schemaFilter) const;
  // Removes the options of data sources that no longer exist; nothing when the list of data
  // sources cannot be read.
  void CleanMetadataOptions();

  void LoadMRUList(clsMRUFileList& list) const;
  void SaveMRUList(clsMRUFileList& list);

  void SaveFormState(const QWidget& form);
  void RestoreFormState(QWidget& form) const;
  // Left, Top, Height and Width in twips, under the form's key and the bar's name.
  void SaveSplitterState(const ctlSplitter& splitter);
  void RestoreSplitterState(ctlSplitter& splitter) const;
  void SaveListViewState(const IListViewState& listView);
  void RestoreListViewState(IListViewState& listView) const;

 private:
  std::string GetStringSetting(const std::string& name, const std::string& subKey, const std::string& fallback) const;
  int32_t GetLongSetting(const std::string& name, const std::string& subKey, int32_t fallback) const;
  bool GetBooleanSetting(const std::string& name, const std::string& subKey, bool fallback) const;
  platform::ComPtr<IFont> GetFontSetting(const std::string& subKey) const;
  void SaveStringSetting(const std::string& name, const std::string& subKey, const std::string& text);
  void SaveLongSetting(const std::string& name, const std::string& subKey, int32_t number);
  void SaveBooleanSetting(const std::string& name, const std::string& subKey, bool flag);
  void SaveFontSetting(const std::string& subKey, IFont& font);

  DataSourceNames dataSources_;
};
