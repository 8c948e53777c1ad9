/*
 * Moves the designer's options between clsSettings and the plain OptionsValues, and shows the new
 * look on the workspace. Load takes a snapshot that can be edited without touching the settings;
 * Apply writes it back and then passes the workspace what the settings return, not the values
 * themselves. Fonts cross between QFont and COM font objects through CopyFont and MakeFont.
 */
#include "forms/clsOptions.h"

#include <cmath>

#include "platform/com/font.h"
#include "shell/clsSettings.h"
#include "shell/modAutomation.h"
#include "shell/modUtility.h"

namespace clsOptions {

OptionsValues Load(const clsSettings& settings) {
  OptionsValues values;
  values.testSaveOption = settings.TestSaveOption();
  values.reloadLastModel = settings.ReloadLastModel();
  values.htmlEditor = settings.HtmlEditor();
  values.htmlTemplateFile = settings.HtmlTemplateFile();
  values.defaultAppFolder = settings.DefaultAppFolder();
  values.modelBackColor = settings.ModelBackColor();
  values.linkColor = settings.LinkColor();
  // The font's contents are copied, so a change to the snapshot's font does not reach the
  // settings' font object.
  modUtility::CopyFont(values.pageLabelFont, *settings.PageLabelFont().get());
  modUtility::CopyFont(values.linkLabelFont, *settings.LinkLabelFont().get());
  values.pageLabelFontColor = settings.PageLabelFontColor();
  values.linkLabelFontColor = settings.LinkLabelFontColor();
  values.gridSize = settings.GridSize();
  values.snapToGrid = settings.SnapToGrid();
  values.showGrid = settings.ShowGrid();
  values.sendDeletedPagesToRecycleBin = settings.SendDeletedPagesToRecycleBin();
  values.errorHighlightColour = settings.ErrorHighlightColour();
  values.ignoreWarnings = settings.IgnoreAppValidateWarnings();
  return values;
}

platform::ComPtr<IFont> MakeFont(const QFont& font) {
  const std::u16string face = u"MS Sans Serif";
  // Creating a font needs a complete description, so this one only serves to get an object;
  // CopyFont then puts the wanted font into it.
  FONTDESC description{sizeof(FONTDESC), face.c_str(), CY{}, 400, 1, 0, 0, 0};
  // A CY counts ten-thousandths, so 80000 is 8 points.
  description.cySize.int64 = 80000;
  platform::ComPtr<IFont> made;
  modAutomation::Check(OleCreateFontIndirect(&description, IID_IFont, reinterpret_cast<void**>(made.put())));
  modUtility::CopyFont(*made.get(), font);
  return made;
}

void Apply(const OptionsValues& values, clsSettings& settings, IOptionsWorkspace* workspace) {
  settings.TestSaveOption(values.testSaveOption);
  settings.ReloadLastModel(values.reloadLastModel);
  settings.HtmlEditor(values.htmlEditor);
  settings.HtmlTemplateFile(values.htmlTemplateFile);
  settings.DefaultAppFolder(values.defaultAppFolder);
  settings.ModelBackColor(values.modelBackColor);
  settings.LinkColor(values.linkColor);
  settings.PageLabelFontColor(values.pageLabelFontColor);
  settings.LinkLabelFontColor(values.linkLabelFontColor);
  // The temporary pointer keeps the new font alive only until this statement ends, so the setter
  // has to copy it or take its own reference.
  settings.PageLabelFont(*MakeFont(values.pageLabelFont).get());
  settings.LinkLabelFont(*MakeFont(values.linkLabelFont).get());
  settings.SendDeletedPagesToRecycleBin(values.sendDeletedPagesToRecycleBin);
  if (workspace != nullptr) {
    // Drawing stays off until the Redraw(true) after the grid calls. Further changes to the
    // workspace belong between the two, or each would be drawn separately.
    workspace->Redraw(false);
    workspace->BackColor(settings.ModelBackColor());
    workspace->EdgeColor(settings.LinkColor());
    workspace->NodeFontColor(settings.PageLabelFontColor());
    workspace->EdgeFontColor(settings.LinkLabelFontColor());
    workspace->NodeFont(*settings.PageLabelFont().get());
    workspace->EdgeFont(*settings.LinkLabelFont().get());
  }
  settings.ShowGrid(values.showGrid);
  settings.SnapToGrid(values.snapToGrid);
  // The setting holds 16 bits; sizes within kMinGridSize and kMaxGridSize, 2 to 100, fit without
  // loss.
  settings.GridSize(static_cast<int16_t>(values.gridSize));
  if (workspace != nullptr) {
    workspace->ShowGrid(settings.ShowGrid());
    workspace->SnapToGrid(settings.SnapToGrid());
    workspace->GridSize(settings.GridSize());
    workspace->Redraw(true);
  }
  settings.ErrorHighlightColour(values.errorHighlightColour);
  settings.IgnoreAppValidateWarnings(values.ignoreWarnings);
}

std::string FontDescription(const QFont& font) {
  // Rounds to the nearest whole point, halves upward: 8.25 shows as 8 and 8.5 as 9.
  return " " + std::to_string(std::lround(font.pointSizeF())) + " pt. " + font.family().toStdString();
}

}  // namespace clsOptions
