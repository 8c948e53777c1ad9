/*
 * Searches the open model's page names and shows the hits one at a time. Search text, options and
 * the previous hit live in the state that clsFind::KeptState returns, so they outlast the dialog:
 * the constructor reads it, cmdFind_Click and done write it. A Find scrolls to the page at once
 * and starts a timer, whose handler selects the page named in found_.
 */
#include "forms/frmFind.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

#include "forms/clsFind.h"
#include "forms/frmError.h"
#include "forms/modFormLayout.h"
#include "platform/cursor.h"
#include "platform/msgbox.h"
#include "shell/clsWaitCursor.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

using modFormLayout::named;
using modFormLayout::px;
using modFormLayout::py;

frmFind::frmFind(QWidget* owner, IFindApplication& application)
    : QDialog(owner, modFormLayout::kFixedDialog), application_(application) {
  setObjectName("frmFind");
  setWindowTitle("Find");
  setFixedSize(px(5160), py(1260));
  // Closing destroys the dialog. open_ is a QPointer and turns null by itself, so the next Show
  // builds a new one.
  setAttribute(Qt::WA_DeleteOnClose);
  named(new QLabel("Find which page:", this), "lblFind")->setGeometry(px(120), py(120), px(3600), py(255));
  txtFind = named(new QLineEdit(this), "txtFind");
  txtFind->setGeometry(px(120), py(390), px(3600), py(315));
  chkMatchCase = named(new QCheckBox("Match &case", this), "chkMatchCase");
  chkMatchCase->setGeometry(px(120), py(800), px(1800), py(255));
  chkRegularExpression = named(new QCheckBox("Regular &expression", this), "chkRegularExpression");
  chkRegularExpression->setGeometry(px(1860), py(800), px(2000), py(255));
  const char* captions[] = {"&Find", "Cancel"};
  for (int i = 0; i < 2; ++i) {
    cmdDone[i] = new QPushButton(captions[i], this);
    cmdDone[i]->setObjectName(QString("cmdDone_%1").arg(i));
    cmdDone[i]->setAutoDefault(false);
    // The buttons stand one above the other, at 120 and 600 twips.
    cmdDone[i]->setGeometry(px(3900), py(120 + 480 * i), px(1095), py(375));
  }
  cmdDone[0]->setDefault(true);
  connect(cmdDone[0], &QPushButton::clicked, this, [this] { cmdFind_Click(); });
  connect(cmdDone[1], &QPushButton::clicked, this, [this] { reject(); });

  rWaitTimer.setSingleShot(true);
  rWaitTimer.setTimerType(Qt::PreciseTimer);
  rWaitTimer.setInterval(kSelectDelayMs);
  connect(&rWaitTimer, &QTimer::timeout, this, [this] { rWaitTimer_ThatTime(); });

  const clsFind::FindState& kept = clsFind::KeptState();
  txtFind->setText(QString::fromStdString(kept.searchText));
  modUtility::SelectAllText(*txtFind);
  chkMatchCase->setChecked(kept.matchCase);
  chkRegularExpression->setChecked(kept.regularExpression);
}

frmFind* frmFind::Show(QWidget* owner, IFindApplication& application) {
  if (open_.isNull()) {
    open_ = new frmFind(owner, application);
    modFormLayout::CenterOnOwner(*open_);
  }
  open_->show();
  open_->raise();
  open_->activateWindow();
  return open_.data();
}

void frmFind::cmdFind_Click() {
  clsWaitCursor pointer;
  pointer.SetCursor(platform::mousepointer::kHourglass);
  clsFind::FindState& state = clsFind::KeptState();
  state.searchText = txtFind->text().toStdString();
  state.matchCase = chkMatchCase->isChecked();
  state.regularExpression = chkRegularExpression->isChecked();
  try {
    // Runs before the search, so the old selection goes even when nothing matches.
    application_.DeselectAllPages();
    found_ = clsFind::FindNext(state, clsFind::PageNames(*application_.Model().get()));
    if (found_.empty()) {
      // Puts the pointer back before the box opens, or the hourglass would stay while the user
      // reads it.
      pointer.Restore();
      platform::msgbox::messageBox({0, modUtility::FormatResString(2077, state.searchText),
                                    modResources::LoadResString(1), platform::msgbox::MB_ICONINFORMATION});
      return;
    }
    application_.EnsurePageIsVisible(found_);
    // start() restarts a timer still running, so a second Find within the delay replaces the first
    // and just the newest page gets selected.
    rWaitTimer.start();
  } catch (const FindPatternError& error) {
    // A faulty pattern has a message of its own, string 1058; other failures share 1024.
    pointer.Restore();
    frmError::DisplayNoResource(1, modResources::LoadResString(1058), error.what());
  } catch (const std::exception& error) {
    pointer.Restore();
    frmError::Display(1, 1024, error.what());
  }
}

void frmFind::rWaitTimer_ThatTime() {
  rWaitTimer.stop();
  try {
    application_.SelectPage(found_);
  } catch (const std::exception& error) {
    frmError::Display(1, 1024, error.what());
  }
}

// QDialog sends accept, reject and the close box through here, so the state is kept whichever way
// the dialog ends.
void frmFind::done(int result) {
  // A selection still pending is dropped; the search text and options stay for the next showing,
  // which starts again from the first match.
  rWaitTimer.stop();
  clsFind::FindState& state = clsFind::KeptState();
  state.searchText = txtFind->text().toStdString();
  state.matchCase = chkMatchCase->isChecked();
  state.regularExpression = chkRegularExpression->isChecked();
  state.previousFound.clear();
  QDialog::done(result);
}
