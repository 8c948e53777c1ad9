#pragma once
// The options dialog: the developer's settings on three tabs (General, File Locations,
// Workspace). OK and Apply write them all and push the workspace's look onto the main window's
// graph; Cancel leaves what was applied before.
#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

#include "forms/clsOptions.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TabStrip;
class UpDown;

class frmOptions : public QDialog {
 public:
  enum Tab : int32_t { kGeneral = 0, kFileLocations = 1, kWorkspace = 2 };

  // 1 when closed with OK, 2 otherwise. workspace may be null (no main window).
  static int32_t Display(QWidget* owner, int32_t initialTab, IOptionsWorkspace* workspace);

  frmOptions(QWidget* owner, IOptionsWorkspace* workspace);

  TabStrip* tabMain = nullptr;
  QCheckBox* chkReloadLastModel = nullptr;
  QCheckBox* chkIgnoreWarnings = nullptr;
  QCheckBox* chkSendDeletedPagesToRecycleBin = nullptr;
  std::array<QRadioButton*, 3> optAppTest{};
  QLineEdit* txtScriptErrorColour = nullptr;
  QPushButton* cmdErrorColour = nullptr;
  QLineEdit* txtHtmlEditor = nullptr;
  QPushButton* cmdBrowseForHtmlEditor = nullptr;
  QLineEdit* txtHtmlTemplateFile = nullptr;
  QPushButton* cmdBrowseForHtmlTemplateFile = nullptr;
  QLineEdit* txtDefaultAppFolder = nullptr;
  QPushButton* cmdBrowseForDefaultAppFolder = nullptr;
  QCheckBox* chkSnapToGrid = nullptr;
  QCheckBox* chkShowGrid = nullptr;
  QLineEdit* txtGridSize = nullptr;
  UpDown* UpDown1 = nullptr;
  QLabel* picBackColor = nullptr;
  QPushButton* cmdBackColor = nullptr;
  QFrame* lineLinkColor = nullptr;
  QPushButton* cmdLinkColor = nullptr;
  QLabel* lblPageFont = nullptr;
  QPushButton* cmdPageFont = nullptr;
  QLabel* lblLinkFont = nullptr;
  QPushButton* cmdLinkFont = nullptr;
  std::array<QPushButton*, 3> cmdDone{};

  int32_t Result() const { return result_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void LoadSettings();
  void ApplySettings();
  OptionsValues Values() const;
  void ShowFontDescription(QLabel& label, const QFont& font);
  void EnableTabControls();
  void cmdDone_Click(int32_t index);
  void ChangeColor(int32_t& color, int32_t titleId);
  void ChangeFont(QLabel& label, QFont& font, int32_t& color, int32_t titleId);
  void BrowseForFile(QLineEdit& target, int32_t titleId, int32_t filterId);
  void cmdBrowseForDefaultAppFolder_Click();
  void ShowColors();
  // A command's failure goes to the error dialog.
  template <class Body>
  void Guarded(Body body);

  IOptionsWorkspace* workspace_;
  int32_t result_ = 2;
  int32_t initialTab_ = 0;
  std::vector<std::pair<int32_t, QWidget*>> tabControls_;
  // What the samples show (automation colours), and their fonts.
  int32_t backColor_ = 0;
  int32_t linkColor_ = 0;
  int32_t errorColour_ = 0;
  int32_t pageFontColor_ = 0;
  int32_t linkFontColor_ = 0;
  QFont pageFont_;
  QFont linkFont_;
};
