#pragma once
// The page properties dialog: a page's name, its description and its outgoing links, their
// target pages, conditions and order. It edits copies of the links and writes them back in the
// order shown on "OK" or "&Apply", so the grid's order becomes the stored order, the order in
// which the application server tries the links.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "FGAUTOMODELLib.h"
#include "editors/conditions/clsLink.h"
#include "platform/com/comptr.h"

class IEditorsApplication;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;
class RichTextBox;
class TabStrip;

class frmPageProperties final : public QDialog {
 public:
  enum Done : int32_t { kOK = 0, kCancel = 1, kApply = 2 };
  enum Tool : int32_t { kNew = 0, kDelete = 1, kEdit = 2, kMoveDown = 3, kMoveUp = 4 };

  // 1 after "OK", 2 after "Cancel" or closing, 0 when the dialog could not be shown.
  static int32_t Display(QWidget* rParent, const std::string& sPageName, IEditorsApplication& application);

  // The model's page names but the error page's, sorted; the item equal to sPageToSelect
  // (letter case ignored) chosen when the grid's current cell is not empty.
  void FillComboWithPageNames(QComboBox& rCombo, const std::string& sPageToSelect);

  QPushButton* cmdDone[3] = {};
  TabStrip* tabMain = nullptr;
  QFrame* fraGeneral = nullptr;
  QFrame* fraLinks = nullptr;
  QLabel* imgPageIcon = nullptr;
  QLineEdit* txtName = nullptr;
  RichTextBox* txtDescription = nullptr;
  QTableWidget* flxLinks = nullptr;
  QToolButton* cmdTools[5] = {};
  QComboBox* cboPages = nullptr;
  QPushButton* cmdEditCondition = nullptr;
  // The link grid's pop-up menu: the five tool buttons' actions, enabled as they are.
  QMenu* mnuLinks = nullptr;

  // The grid's current link row (from 1), 0 without links.
  int32_t CurrentRow() const { return currentRow_; }
  // The role picture shown: 1 ordinary, 2 entry, 3 exit, 4 error page.
  int32_t PageRole() const { return pageRole_; }
  // The link copies in grid order.
  const std::vector<platform::ComPtr<clsLink>>& Links() const { return links_; }

  ~frmPageProperties() override;

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  frmPageProperties(QWidget* parent, IEditorsApplication& application);

  void Form_Activate();
  void tabMain_Click();
  void txtName_Change();
  void cmdDone_Click(int32_t index);
  void cmdTools_Click(int32_t index);
  void cboPages_Click(int32_t index);
  void cmdEditCondition_Click();
  void flxLinks_MouseDown(int32_t button, int32_t row);
  void flxLinks_MouseUp(int32_t button);
  void flxLinks_DblClick(int32_t row);
  void flxLinks_Scroll();
  void flxLinks_SelChange();
  void HideCellEditorsOnFocusLoss(QWidget* now);

  void LoadPage();
  void LoadLinks();
  void FillLinkGrid();
  void SizeLinkColumns();
  void SelectLinkRow(int32_t row);
  void UpdateToolButtons();
  void ShowCellEditors(int32_t row);
  void HideCellEditors();
  bool ApplyChanges();
  // Refuses (and tells why) links that the model would not take; nothing is written then.
  bool CheckLinks();
  bool WriteLinks();
  bool validName(const std::string& name) const;
  void showInvalidName(const std::string& name);
  int32_t linkCount() const { return static_cast<int32_t>(links_.size()); }
  // The grid row (from 1) at a point of the grid's viewport; 0 over no row.
  int32_t rowAt(int y) const;

  int32_t result_ = 2;
  platform::ComPtr<IFAPage> page_;
  std::string pageName_;
  int32_t currentRow_ = 0;
  std::vector<platform::ComPtr<clsLink>> links_;
  int32_t lastButton_ = 0;
  int32_t pageRole_ = 1;
  IEditorsApplication& application_;
};
