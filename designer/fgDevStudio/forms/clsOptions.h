#pragma once
// What the options dialog reads and writes, without its window: the settings it shows, read in
// one go, and written back in the designer's order, the workspace's look pushed onto the
// workspace while its drawing is off.
#include <QFont>
#include <cstdint>
#include <string>

#include "platform/com/comptr.h"

class IFont;
class clsSettings;

// The workspace graph as the options dialog sets it (the main window's graph view). Colours are
// automation colours.
class IOptionsWorkspace {
 public:
  virtual ~IOptionsWorkspace() = default;
  virtual void Redraw(bool redraw) = 0;
  virtual void BackColor(int32_t color) = 0;
  virtual void EdgeColor(int32_t color) = 0;
  virtual void NodeFontColor(int32_t color) = 0;
  virtual void EdgeFontColor(int32_t color) = 0;
  virtual void NodeFont(IFont& font) = 0;
  virtual void EdgeFont(IFont& font) = 0;
  virtual void ShowGrid(bool show) = 0;
  virtual void SnapToGrid(bool snap) = 0;
  virtual void GridSize(int32_t pixels) = 0;
};

struct OptionsValues {
  int32_t testSaveOption = 1;
  bool reloadLastModel = false;
  bool ignoreWarnings = false;
  bool sendDeletedPagesToRecycleBin = true;
  std::string htmlEditor;
  std::string htmlTemplateFile;
  std::string defaultAppFolder;
  int32_t modelBackColor = 0;
  int32_t linkColor = 0;
  int32_t pageLabelFontColor = 0;
  int32_t linkLabelFontColor = 0;
  QFont pageLabelFont;
  QFont linkLabelFont;
  bool snapToGrid = false;
  bool showGrid = false;
  int32_t gridSize = 0;
  int32_t errorHighlightColour = 0;
};

namespace clsOptions {

// The up-down control's range for the grid size, in pixels.
constexpr int32_t kMinGridSize = 2;
constexpr int32_t kMaxGridSize = 100;

OptionsValues Load(const clsSettings& settings);
// Writes every value and sets the workspace's look and grid from what was written; no workspace
// (no main window) sets only the settings.
void Apply(const OptionsValues& values, clsSettings& settings, IOptionsWorkspace* workspace);
// " 8 pt. MS Sans Serif": a blank, the size made whole, " pt. " and the face name.
std::string FontDescription(const QFont& font);
// A new standard font object holding the font.
platform::ComPtr<IFont> MakeFont(const QFont& font);

}  // namespace clsOptions
