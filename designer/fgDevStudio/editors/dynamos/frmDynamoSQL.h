#pragma once
// The dynamo SQL editor: the metadata tree of the dynamo's data source beside its SQL. A node
// goes into the SQL as its qualified name by the Insert button, the tree's menu or a drag; the
// SQL's menu edits and inserts the run-time calls. frmMetaDataProps shows one node's properties.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <QDialog>
#include <QPixmap>

class IMetaDataCache;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class RichTextBox;
class StatusBar;
class clsMetadataTreeItem;
class clsResizeHandler;
class clsSplitterHandler;
class clsTextEditMenu;
class ctlSplitter;

class frmDynamoSQL final : public QDialog {
 public:
  // The designer's one metadata cache (gCacheODBC); without one nothing is fetched.
  static void SetMetadataCache(IMetaDataCache* cache);

  // 1 on OK with sSQL as edited, else 2 (0 after a failure before the dialog closed); the
  // connection texts only feed the fetch.
  static int32_t Display(QWidget* rParent, const std::string& sDSN, const std::string& sUserID,
                         const std::string& sPassword, const std::string& sConnect, std::string& sSQL);

  explicit frmDynamoSQL(QWidget* parent);
  ~frmDynamoSQL() override;

  // The key of the highlighted node, "" without one.
  std::string GetSelectedMetadataText() const;
  void HighlightNode(QTreeWidgetItem* node);
  void UnhighlightNode(QTreeWidgetItem* node);
  void UpdateInsertButton();
  void InsertSelectedMetadata();
  void CopySelectedMetadata();
  void ShowMetadataProperties();
  void mnuMetadataPopup_Click();
  void mnuSQLPopup_Click();
  // The drag of a node out of the tree: its key as plain text, copy only.
  std::unique_ptr<QMimeData> tvMetaData_OLEStartDrag(int32_t& allowedEffects);
  void tvMetaData_OLECompleteDrag();
  void cmdDone_Click(int32_t index);
  clsMetadataTreeItem* selectedNode() const { return highlighted_; }

  QWidget* picContainer = nullptr;
  ctlSplitter* splSplitter = nullptr;
  std::array<QWidget*, 2> picSection{};
  std::array<StatusBar*, 2> staSection{};
  QTreeWidget* tvMetaData = nullptr;
  RichTextBox* rtfSQL = nullptr;
  QPushButton* cmdInsert = nullptr;
  std::array<QPushButton*, 2> cmdDone{};
  StatusBar* StatusBar1 = nullptr;
  QMenu* mnuMetadataPopup = nullptr;
  std::array<QAction*, 4> mnuMetadata{};
  QMenu* mnuSQLPopup = nullptr;
  std::unique_ptr<clsTextEditMenu> editMenu;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Form_Load();
  void Form_Unload();
  void onTreeMouse(QEvent* event);
  void onSQLMouseDown(int32_t button, float x, float y);

  int32_t result_ = 2;
  bool unloaded_ = false;
  bool dragging_ = false;
  bool pressed_ = false;
  QPoint pressedAt_;
  clsMetadataTreeItem* highlighted_ = nullptr;
  std::unique_ptr<clsResizeHandler> resizeHandler_;
  std::array<std::unique_ptr<clsResizeHandler>, 2> paneResizers_;
  std::unique_ptr<clsSplitterHandler> splitter_;
};

class frmMetaDataProps final : public QDialog {
 public:
  // Modal over rParent; 2 when closed.
  static int32_t Display(QWidget* rParent, const std::string& sName, const std::string& sQualification,
                         const std::string& sType, const std::string& sRemarks, const QPixmap& rPicture);

  explicit frmMetaDataProps(QWidget* parent);

  QLineEdit* txtName = nullptr;
  QLineEdit* txtQualification = nullptr;
  QLabel* imgType = nullptr;
  QLineEdit* txtType = nullptr;
  QPlainTextEdit* txtRemarks = nullptr;
  QPushButton* cmdClose = nullptr;
};
