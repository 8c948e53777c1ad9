#pragma once
// "Retrieving Metadata...": the modal window over a metadata fetch, with the counts of tables and
// columns fetched and a Cancel button; it has no close box and ends itself (accepted) when the
// fetch is complete or, after Cancel, when the fetch has had its time to stop.
#include <QDialog>

#include "editors/metadata/clsFetchingProgress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class frmFetchingProgress final : public QDialog {
 public:
  frmFetchingProgress(QWidget* owner, clsFetchingProgress::Fetch& fetch);

  const clsFetchingProgress& logic() const { return logic_; }

  QProgressBar* aniFetch = nullptr;
  QLabel* stbTables = nullptr;
  QLabel* stbColumns = nullptr;
  QPushButton* cmdCancel = nullptr;
  QTimer* tmrComplete = nullptr;

  // Esc is Cancel: the window never goes before the fetch has been asked to stop.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void tmrComplete_Timer();
  void cmdCancel_Click();
  void end();

  clsFetchingProgress logic_;
};
