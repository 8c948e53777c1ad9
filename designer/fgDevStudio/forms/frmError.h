#pragma once
// The designer's modal error dialog: a picture of the message type, the message, and a details
// pane that starts folded in. Message types: 1 error, 2 warning, 3 information.
#include <QDialog>
#include <cstdint>
#include <string>

#include "forms/frmErrorState.h"

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

class frmError : public QDialog {
 public:
  // String idsError of the designer's table as the message; throws when the table has none.
  static void Display(int32_t eMsgType, int32_t idsError, const std::string& sDetails);
  // Shows the dialog over the active form and returns when the user has closed it.
  static void DisplayNoResource(int32_t eMsgType, const std::string& sError, const std::string& sDetails);

  explicit frmError(QWidget* owner);

  QLabel* imgErrorType = nullptr;
  QLabel* lblError = nullptr;
  QPushButton* cmdDetails = nullptr;
  QPushButton* cmdOK = nullptr;
  QFrame* lblLine = nullptr;
  QTextEdit* rtfDetails = nullptr;

  const frmErrorState& State() const { return state_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void Fill(int32_t eMsgType, const std::string& sError, const std::string& sDetails);
  void cmdDetails_Click();
  // Gives the form a height in twips.
  void ApplyHeight(int32_t twips);
  int32_t ClientHeightTwips() const;

  frmErrorState state_;
};
