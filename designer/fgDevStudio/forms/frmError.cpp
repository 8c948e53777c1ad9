/*
 * Builds and runs the modal error box. Both static entry points end in DisplayNoResource, which
 * makes a form, fills it and blocks until it closes. The folding rules sit in the form's
 * frmErrorState member, which counts in twips; the form hands it the current height and turns the
 * answer into pixels. Fill has to run before the form is shown, because the constructor leaves the
 * details button without a caption and the pane unfolded.
 */
#include "forms/frmError.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "platform/cursor.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/clsWaitCursor.h"
#include "shell/modResources.h"

namespace {

// Integer division drops the remainder: at 15 twips per pixel, 5940 twips give 396 pixels and 1850
// give 123.
int32_t toPixelsX(int32_t twips) { return twips / platform::twipsPerPixelX(); }
int32_t toPixelsY(int32_t twips) { return twips / platform::twipsPerPixelY(); }

void place(QWidget* control, const frmErrorLayout& at) {
  control->setGeometry(toPixelsX(at.left), toPixelsY(at.top), toPixelsX(at.width), toPixelsY(at.height));
}

}  // namespace

frmError::frmError(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Fieldgate Error"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);

  imgErrorType = new QLabel(this);
  imgErrorType->setObjectName(QStringLiteral("imgErrorType"));
  place(imgErrorType, frmErrorState::kImgErrorType);

  lblError = new QLabel(this);
  lblError->setObjectName(QStringLiteral("lblError"));
  lblError->setWordWrap(true);
  lblError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Plain text keeps angle brackets in a message from being read as markup.
  lblError->setTextFormat(Qt::PlainText);
  place(lblError, frmErrorState::kLblError);

  cmdDetails = new QPushButton(this);
  cmdDetails->setObjectName(QStringLiteral("cmdDetails"));
  // An auto-default button takes Enter while it has the focus; without this, Details would take it
  // from OK.
  cmdDetails->setAutoDefault(false);
  place(cmdDetails, frmErrorState::kCmdDetails);
  connect(cmdDetails, &QPushButton::clicked, this, [this] { cmdDetails_Click(); });

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  place(cmdOK, frmErrorState::kCmdOK);
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

  lblLine = new QFrame(this);
  lblLine->setObjectName(QStringLiteral("lblLine"));
  lblLine->setFrameStyle(QFrame::Box | QFrame::Plain);
  place(lblLine, frmErrorState::kLblLine);

  rtfDetails = new QTextEdit(this);
  rtfDetails->setObjectName(QStringLiteral("rtfDetails"));
  rtfDetails->setAcceptRichText(false);
  rtfDetails->setReadOnly(true);
  place(rtfDetails, frmErrorState::kRtfDetails);

  setFixedSize(toPixelsX(frmErrorState::kFormWidth), toPixelsY(frmErrorState::kFormHeight));
}

// Qt's geometry leaves out the window manager's frame, so the form's height is its client
// height here.
int32_t frmError::ClientHeightTwips() const { return height() * platform::twipsPerPixelY(); }

void frmError::ApplyHeight(int32_t twips) { setFixedHeight(toPixelsY(twips)); }

void frmError::cmdDetails_Click() {
  ApplyHeight(state_.ToggleDetails(ClientHeightTwips()));
  cmdDetails->setText(QString::fromStdString(state_.DetailsCaption()));
}

void frmError::Fill(int32_t eMsgType, const std::string& sError, const std::string& sDetails) {
  // Expects a form still at its full height, which BeginDisplay records. On a form already folded
  // it would record the folded height as the full one.
  ApplyHeight(state_.BeginDisplay(ClientHeightTwips(), ClientHeightTwips()));
  cmdDetails->setText(QString::fromStdString(state_.DetailsCaption()));
  lblError->setText(QString::fromStdString(sError));
  rtfDetails->setPlainText(QString::fromStdString(sDetails));
  // PictureOf gives 0 for an unknown type, and the label is then left as it is.
  if (const int32_t picture = frmErrorState::PictureOf(eMsgType))
    imgErrorType->setPixmap(modResources::LoadResIcon(picture, toPixelsX(frmErrorState::kImgErrorType.width)));
}

// Beeps at each activation, so also when the user comes back from another window, and then lets
// QDialog handle the event as usual.
bool frmError::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) platform::msgbox::messageBeep(platform::msgbox::MB_ICONEXCLAMATION);
  return QDialog::event(event);
}

void frmError::Display(int32_t eMsgType, int32_t idsError, const std::string& sDetails) {
  DisplayNoResource(eMsgType, modResources::LoadResString(idsError), sDetails);
}

void frmError::DisplayNoResource(int32_t eMsgType, const std::string& sError, const std::string& sDetails) {
  // The pointer is the arrow while the dialog shows; the caller's (an hourglass, say) comes back
  // when the display ends, however it ends.
  clsWaitCursor pointer;
  pointer.SetCursor(platform::mousepointer::kDefault);
  // A fresh form each time: it is unloaded when the display ends.
  frmError form(QApplication::activeWindow());
  form.Fill(eMsgType, sError, sDetails);
  platform::msgbox::runModal(form);
}
