/*
 * Shows the five metadata options in a modal dialog and gives them back on OK. Display copies the
 * caller's values into the widgets through Load, runs the dialog and, when cmdDone_Click has left
 * 1 in result_, reads them back through Apply. The rules are not here: Load, Apply and
 * UpdateControls each make a short-lived clsMetadataFilter, pass the widgets' state through it and
 * take its answer. The widgets are therefore the only state kept between calls, apart from
 * result_.
 */
#include "editors/metadata/frmMetadataFilter.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <exception>

#include "forms/frmError.h"
#include "platform/msgbox.h"

namespace {

constexpr int32_t kErrorType = 1;
constexpr int32_t kUnknownError = 1024;
constexpr int32_t kCancelled = 2;

std::string textOf(const QLineEdit& box) { return box.text().toStdString(); }

// An enabled box has the window's background, a disabled one the button face.
void enableBox(QLabel& label, QLineEdit& box, bool enabled) {
  label.setEnabled(enabled);
  box.setEnabled(enabled);
  box.setBackgroundRole(enabled ? QPalette::Base : QPalette::Button);
}

}  // namespace

frmMetadataFilter::frmMetadataFilter(QWidget* owner) : QDialog(owner) {
  setObjectName("frmMetadataFilter");
  setWindowTitle("Filter Metadata");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  chkFetchMetadata = new QCheckBox("Fetch metadata in Dynamo SQL dialog", this);
  chkFetchMetadata->setObjectName("chkFetchMetadata");
  chkUnqualifiedMetadata = new QCheckBox("Limit to unqualified metadata", this);
  chkUnqualifiedMetadata->setObjectName("chkUnqualifiedMetadata");
  lblTableLimit = new QLabel("Table retrieval limit:", this);
  txtTableLimit = new QLineEdit(this);
  txtTableLimit->setObjectName("txtTableLimit");
  txtTableLimit->setMaxLength(clsMetadataFilter::kTableLimitLength);
  // Digits only can be typed; pasted text is still checked on OK.
  txtTableLimit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), txtTableLimit));
  lblCatalogFilter = new QLabel("Catalog filter:", this);
  txtCatalogFilter = new QLineEdit(this);
  txtCatalogFilter->setObjectName("txtCatalogFilter");
  lblSchemaFilter = new QLabel("Schema filter:", this);
  txtSchemaFilter = new QLineEdit(this);
  txtSchemaFilter->setObjectName("txtSchemaFilter");
  cmdDone[0] = new QPushButton("OK", this);
  cmdDone[1] = new QPushButton("Cancel", this);
  cmdDone[0]->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  // The window takes the size its layout asks for and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(chkFetchMetadata);
  layout->addWidget(chkUnqualifiedMetadata);
  auto* boxes = new QFormLayout;
  boxes->addRow(lblTableLimit, txtTableLimit);
  boxes->addRow(lblCatalogFilter, txtCatalogFilter);
  boxes->addRow(lblSchemaFilter, txtSchemaFilter);
  layout->addLayout(boxes);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdDone[0]);
  buttons->addWidget(cmdDone[1]);
  layout->addLayout(buttons);

  // setChecked does not emit clicked, so Load has to call UpdateControls itself.
  connect(chkFetchMetadata, &QCheckBox::clicked, this, [this] { UpdateControls(); });
  connect(chkUnqualifiedMetadata, &QCheckBox::clicked, this, [this] { UpdateControls(); });
  for (int index = 0; index < 2; ++index) {
    connect(cmdDone[index], &QPushButton::clicked, this, [this, index] { cmdDone_Click(index); });
  }
}

// Apply fills a local Options before the first of the caller's values is written, so an exception
// from Load or Apply is shown and leaves all five as they were.
int32_t frmMetadataFilter::Display(QWidget* rParent, bool& bFetchMetadata, bool& bFetchUnqualified,
                                   int32_t& lTableLimit, std::string& sCatalogFilter, std::string& sSchemaFilter) {
  try {
    frmMetadataFilter form(rParent);
    form.Load({bFetchMetadata, bFetchUnqualified, lTableLimit, sCatalogFilter, sSchemaFilter});
    platform::msgbox::runModal(form);
    if (rParent != nullptr) rParent->update();
    // Leaving by the window's close box keeps result_ at its first value, 2, and so counts as
    // Cancel.
    if (form.result_ != 1) return kCancelled;
    // The dialog is hidden by now but its widgets still live, since form is a local of this
    // method.
    const clsMetadataFilter::Options options = form.Apply();
    bFetchMetadata = options.fetch;
    bFetchUnqualified = options.fetchUnqualified;
    lTableLimit = options.tableLimit;
    sCatalogFilter = options.catalogFilter;
    sSchemaFilter = options.schemaFilter;
    return 1;
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
    return kCancelled;
  }
}

void frmMetadataFilter::Load(const clsMetadataFilter::Options& options) {
  clsMetadataFilter logic;
  logic.Load(options);
  chkFetchMetadata->setChecked(logic.chkFetchMetadata);
  chkUnqualifiedMetadata->setChecked(logic.chkUnqualifiedMetadata);
  txtTableLimit->setText(QString::fromStdString(logic.txtTableLimit));
  txtCatalogFilter->setText(QString::fromStdString(logic.txtCatalogFilter));
  txtSchemaFilter->setText(QString::fromStdString(logic.txtSchemaFilter));
  UpdateControls();
}

// The texts go over as they stand in the boxes; clsMetadataFilter turns the table limit into a
// number.
clsMetadataFilter::Options frmMetadataFilter::Apply() const {
  clsMetadataFilter logic;
  logic.chkFetchMetadata = chkFetchMetadata->isChecked();
  logic.chkUnqualifiedMetadata = chkUnqualifiedMetadata->isChecked();
  logic.txtTableLimit = textOf(*txtTableLimit);
  logic.txtCatalogFilter = textOf(*txtCatalogFilter);
  logic.txtSchemaFilter = textOf(*txtSchemaFilter);
  return logic.Apply();
}

// Only the two check boxes decide what is enabled, so only they are copied into logic; the texts
// in the boxes play no part.
void frmMetadataFilter::UpdateControls() {
  clsMetadataFilter logic;
  logic.chkFetchMetadata = chkFetchMetadata->isChecked();
  logic.chkUnqualifiedMetadata = chkUnqualifiedMetadata->isChecked();
  const clsMetadataFilter::Enabled enabled = logic.UpdateControls();
  chkUnqualifiedMetadata->setEnabled(enabled.unqualified);
  enableBox(*lblTableLimit, *txtTableLimit, enabled.tableLimit);
  enableBox(*lblCatalogFilter, *txtCatalogFilter, enabled.catalogFilter);
  enableBox(*lblSchemaFilter, *txtSchemaFilter, enabled.schemaFilter);
}

// Button 0 is OK, 1 is Cancel. Hiding ends a modal QDialog without destroying it, which Display
// needs to read the widgets afterwards.
void frmMetadataFilter::cmdDone_Click(int index) {
  result_ = index == 0 ? 1 : kCancelled;
  hide();
}
