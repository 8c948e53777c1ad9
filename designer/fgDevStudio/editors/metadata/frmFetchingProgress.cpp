/*
 * Polls a metadata fetch on a timer and shows its progress. Showing the window starts tmrComplete;
 * each tick asks logic_ whether the fetch is done, copies its two counts into the panels and ends
 * the dialog when it is. Cancel and Esc only ask logic_ to stop the fetch, so the window stays
 * until a later tick reports the end.
 */
#include "editors/metadata/frmFetchingProgress.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <exception>

#include "forms/frmError.h"

namespace {

constexpr int32_t kUnknownError = 1024;
constexpr int32_t kErrorType = 1;

QLabel* statusPanel(QWidget* owner) {
  auto* panel = new QLabel(owner);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setMinimumWidth(120);
  return panel;
}

}  // namespace

frmFetchingProgress::frmFetchingProgress(QWidget* owner, clsFetchingProgress::Fetch& fetch)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), logic_(fetch) {
  setWindowTitle("Retrieving Metadata...");
  setModal(true);
  auto* layout = new QGridLayout(this);
  aniFetch = new QProgressBar(this);
  aniFetch->setObjectName("aniFetch");
  // A range from 0 to 0 makes Qt show a moving busy bar, which needs no total.
  aniFetch->setRange(0, 0);
  aniFetch->setTextVisible(false);
  layout->addWidget(aniFetch, 0, 0, 1, 2);
  layout->addWidget(new QLabel("Tables fetched", this), 1, 0);
  layout->addWidget(new QLabel("Columns fetched", this), 1, 1);
  stbTables = statusPanel(this);
  stbTables->setObjectName("stbTables");
  stbColumns = statusPanel(this);
  stbColumns->setObjectName("stbColumns");
  layout->addWidget(stbTables, 2, 0);
  layout->addWidget(stbColumns, 2, 1);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  layout->addWidget(cmdCancel, 3, 1, Qt::AlignRight);
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  tmrComplete = new QTimer(this);
  tmrComplete->setObjectName("tmrComplete");
  tmrComplete->setInterval(clsFetchingProgress::kIntervalMilliseconds);
  connect(tmrComplete, &QTimer::timeout, this, [this] { tmrComplete_Timer(); });
  setFixedSize(sizeHint());
}

void frmFetchingProgress::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Paints the window at once instead of waiting for the event loop.
  repaint();
  tmrComplete->start();
}

void frmFetchingProgress::tmrComplete_Timer() {
  // A timeout still on its way after end has stopped the timer must not poll again.
  if (!tmrComplete->isActive()) return;
  try {
    const bool done = logic_.Tick();
    stbTables->setText(QString::fromStdString(logic_.TablesText()));
    stbColumns->setText(QString::fromStdString(logic_.ColumnsText()));
    if (done) end();
  } catch (const std::exception& error) {
    // A poll that fails would fail every tick: the window ends after telling it once.
    tmrComplete->stop();
    frmError::Display(kErrorType, kUnknownError, error.what());
    end();
  }
}

void frmFetchingProgress::cmdCancel_Click() {
  // A failed cancel is told to the user and leaves the timer running, so the window can still end
  // by itself.
  try {
    logic_.Cancel();
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
  }
}

void frmFetchingProgress::reject() { cmdCancel_Click(); }

void frmFetchingProgress::end() {
  tmrComplete->stop();
  accept();
}
