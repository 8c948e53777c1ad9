#pragma once
// The dynamo definition editor: the three output templates (Header, Body, Footer) in sections
// divided by two splitter bars, with a context menu of editing commands and the run-time tags
// to insert (the data-row tags in the Body only). Texts go in and come out as they are, CR LF
// and tags included.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class RichTextBox;
class StatusBar;
class clsTextEditMenu;
class clsResizeHandler;
class clsSplitterHandler;
class ctlSplitter;

class frmDynamoDefinition final : public QDialog {
 public:
  // 1 on OK with the three texts replaced, 2 for Cancel or the close box, 0 after a failure.
  static int32_t Display(QWidget* rParent, std::string& sHeader, std::string& sBody, std::string& sFooter);

  enum : int32_t { kHeader = 0, kBody = 1, kFooter = 2 };
  // The insert items shown in the Body only, after the run-time calls: caption and text.
  static const std::array<std::pair<const char*, const char*>, 6>& DataRowItems();

  explicit frmDynamoDefinition(QWidget* parent);
  ~frmDynamoDefinition() override;

  void ActivateSection(int32_t index);
  void DeactivateSection(int32_t index);
  int32_t ActiveSection() const { return active_; }
  // Enables and shows the menu's items for the active section.
  void mnuPopUp_Click();
  void cmdDone_Click(int32_t index);

  QWidget* picBigContainer = nullptr;
  QWidget* picSmallContainer = nullptr;
  ctlSplitter* splSmall = nullptr;
  ctlSplitter* splBig = nullptr;
  std::array<QWidget*, 3> picSection{};
  std::array<QLabel*, 3> lblSectionTitle{};
  std::array<RichTextBox*, 3> rtfSection{};
  std::array<QPushButton*, 2> cmdDone{};
  StatusBar* StatusBar1 = nullptr;
  QMenu* mnuPopup = nullptr;
  std::unique_ptr<clsTextEditMenu> editMenu;
  QAction* mnuSeperator2 = nullptr;
  std::array<QAction*, 6> mnuDataRow{};

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Form_Load();
  void Form_Unload();
  void onSectionMouseDown(int32_t index, int32_t button, float x, float y);
  void onSectionMouseUp(int32_t index, int32_t button);

  int32_t active_ = kHeader;
  int32_t result_ = 2;
  bool unloaded_ = false;
  std::unique_ptr<clsResizeHandler> resizeHandler_;
  std::array<std::unique_ptr<clsResizeHandler>, 3> sectionResizers_;
  std::unique_ptr<clsSplitterHandler> bigSplitter_;
  std::unique_ptr<clsSplitterHandler> smallSplitter_;
};

// The dynamo description editor: one plain text.
class frmDynamoDescription final : public QDialog {
 public:
  static int32_t Display(QWidget* rParent, std::string& sDescription);

  explicit frmDynamoDescription(QWidget* parent);
  ~frmDynamoDescription() override;
  void cmdDone_Click(int32_t index);

  RichTextBox* txtDescription = nullptr;
  std::array<QPushButton*, 2> cmdDone{};
  StatusBar* StatusBar1 = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Form_Unload();
  int32_t result_ = 2;
  bool unloaded_ = false;
  std::unique_ptr<clsResizeHandler> resizeHandler_;
};
