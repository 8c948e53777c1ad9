/*
 * Builds and runs a modal about box. The constructor lays out the fixed-size dialog, fills in the
 * version texts and looks up the system information program, whose path it keeps for the button's
 * click. Display holds the form on the stack while it runs, and failures in building or starting
 * something end in the error dialog.
 */
#include "forms/frmAbout.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <exception>

#include "forms/clsAbout.h"
#include "forms/frmError.h"
#include "forms/modFormLayout.h"
#include "platform/msgbox.h"
#include "platform/shellexec.h"
#include "platform/window.h"
#include "shell/modFileSystem.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

using modFormLayout::named;
using modFormLayout::px;
using modFormLayout::py;

namespace {

// Bitmap 106: a tall band of the designer's page graph, three pages joined by arrows.
QPixmap aboutPicture(int width, int height) {
  QPixmap picture(width, height);
  picture.fill(QColor(0, 64, 128));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // The squares are half the picture wide and start at 1/8, 3/8 and 5/8 of its height. For 64 by
  // 168 pixels the side is 32 and the tops are 21, 63 and 105, so the first joining line runs from
  // 53 to 63.
  const int side = width / 2;
  const int x = (width - side) / 2;
  const int tops[] = {height / 8, height * 3 / 8, height * 5 / 8};
  painter.setPen(QPen(QColor(255, 255, 255), 2));
  for (int i = 0; i + 1 < 3; ++i) painter.drawLine(width / 2, tops[i] + side, width / 2, tops[i + 1]);
  for (int top : tops) {
    painter.setBrush(QColor(255, 255, 255));
    painter.drawRect(x, top, side, side);
    painter.setBrush(QColor(0, 128, 192));
    painter.drawRect(x + side / 4, top + side / 4, side / 2, side / 3);
  }
  return picture;
}

// The owner is the Qt parent and deletes the label. Text and size are left to the caller.
QLabel* label(QWidget* owner, const char* name, int32_t left, int32_t top) {
  QLabel* made = named(new QLabel(owner), name);
  made->move(px(left), py(top));
  return made;
}

}  // namespace

frmAbout::frmAbout(QWidget* owner) : QDialog(owner, modFormLayout::kFixedDialog) {
  setObjectName("frmAbout");
  const QString title = QString::fromStdString(modResources::LoadResString(1));
  setWindowTitle("About " + title);
  setFixedSize(px(6060), py(4500));

  imgAbout = named(new QLabel(this), "imgAbout");
  imgAbout->setGeometry(px(165), py(165), px(990), py(2565));
  imgAbout->setFrameStyle(QFrame::Box | QFrame::Plain);
  // Two pixels less each way, as the box frame takes one on every side.
  imgAbout->setPixmap(aboutPicture(imgAbout->width() - 2, imgAbout->height() - 2));

  lblAppName = label(this, "lblAppName", 1260, 165);
  QFont bold = lblAppName->font();
  bold.setBold(true);
  lblAppName->setFont(bold);
  lblAppName->setText(title);
  // No layout manages these labels, so the size must be fitted by hand, after the bold font and
  // the text are set.
  lblAppName->adjustSize();
  label(this, "Label3", 1260, 517)->setText("Version:");
  lblVersion = label(this, "lblVersion", 2730, 510);
  label(this, "Label2", 1260, 812)->setText("Date:");
  lblDate = label(this, "lblDate", 2723, 812);
  lblLegalCopyright = label(this, "lblLegalCopyright", 1260, 1107);
  lblLegalTrademark = label(this, "lblLegalTrademark", 1260, 1402);
  auto* frame1 = named(new QFrame(this), "Frame1");
  frame1->setGeometry(px(165), py(2778), px(5738), py(135));
  frame1->setFrameStyle(QFrame::HLine | QFrame::Sunken);

  cmdOK = named(new QPushButton("OK", this), "cmdOK");
  cmdOK->setGeometry(px(4658), py(3075), px(1238), py(345));
  cmdOK->setDefault(true);
  cmdSystemInfo = named(new QPushButton("&System Info...", this), "cmdSystemInfo");
  cmdSystemInfo->setGeometry(px(4658), py(3518), px(1238), py(345));
  // Otherwise this button would become the default when focused and take the Enter key from OK.
  cmdSystemInfo->setAutoDefault(false);
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(cmdSystemInfo, &QPushButton::clicked, this, [this] { cmdSystemInfo_Click(); });

  const clsAbout::VersionTexts version = clsAbout::ReadVersion();
  for (auto [target, text] : {std::pair{lblVersion, version.version}, std::pair{lblLegalCopyright, version.copyright},
                              std::pair{lblLegalTrademark, version.trademarks},
                              std::pair{lblDate, std::string(clsAbout::kVersionComments)}}) {
    target->setText(QString::fromStdString(text));
    target->adjustSize();
  }
  // The legal texts wrap within the box; a notice longer than a line pushes the next one down.
  for (QLabel* notice : {lblLegalCopyright, lblLegalTrademark}) {
    // Wrapping and width come first, because heightForWidth depends on both. The width is the
    // form's less the left and right margins: 6060 - 1260 - 165 = 4635.
    notice->setWordWrap(true);
    notice->setFixedWidth(px(6060 - 1260 - 165));
    notice->setFixedHeight(notice->heightForWidth(notice->width()));
  }
  lblLegalTrademark->move(lblLegalTrademark->x(),
                          std::max(lblLegalTrademark->y(), lblLegalCopyright->geometry().bottom() + 4));

  systemInfoPath_ = clsAbout::SystemInfoPath();
  // The path is settled here once; the button can be clicked only if it named an existing file at
  // this time.
  cmdSystemInfo->setEnabled(!systemInfoPath_.empty() && modFileSystem::FileExists(systemInfoPath_));
}

void frmAbout::Display(QWidget* rParent) {
  try {
    frmAbout form(rParent);
    modFormLayout::CenterOnOwner(form);
    platform::msgbox::runModal(form);
    if (rParent != nullptr) rParent->update();
  } catch (const std::exception& error) {
    frmError::Display(1, 1024, error.what());
  }
}

// Errors are caught here because an exception must not leave a slot into Qt's event loop.
void frmAbout::cmdSystemInfo_Click() {
  try {
    platform::ShellExec::Request request;
    request.owner = static_cast<uint32_t>(platform::windowHandle(this));
    request.verb = "open";
    request.file = systemInfoPath_;
    request.show = 1;
    const int32_t code = platform::ShellExec::execute(request);
    // A failed start is reported by a code; throwing sends it to the same error dialog as the
    // exceptions. Without a text for the code, the message names the path.
    if (modUtility::IsShellExecuteError(code)) {
      const std::string reason = modUtility::ShellExecuteErrorText(code);
      throw std::runtime_error(reason.empty() ? "Cannot start " + systemInfoPath_ : reason);
    }
  } catch (const std::exception& error) {
    frmError::Display(1, 1024, error.what());
  }
}
