#pragma once
// "Filter Metadata": the metadata options of one data source, over clsMetadataFilter.
#include <QDialog>
#include <cstdint>
#include <string>

#include "editors/metadata/clsMetadataFilter.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmMetadataFilter final : public QDialog {
 public:
  // 1 on OK, when the five values take what the dialog shows; else 2 and they are unchanged.
  static int32_t Display(QWidget* rParent, bool& bFetchMetadata, bool& bFetchUnqualified, int32_t& lTableLimit,
                         std::string& sCatalogFilter, std::string& sSchemaFilter);

  explicit frmMetadataFilter(QWidget* owner);

  QCheckBox* chkFetchMetadata = nullptr;
  QCheckBox* chkUnqualifiedMetadata = nullptr;
  QLabel* lblTableLimit = nullptr;
  QLineEdit* txtTableLimit = nullptr;
  QLabel* lblCatalogFilter = nullptr;
  QLineEdit* txtCatalogFilter = nullptr;
  QLabel* lblSchemaFilter = nullptr;
  QLineEdit* txtSchemaFilter = nullptr;
  QPushButton* cmdDone[2] = {nullptr, nullptr};

 private:
  void Load(const clsMetadataFilter::Options& options);
  clsMetadataFilter::Options Apply() const;
  void UpdateControls();
  void cmdDone_Click(int index);

  int32_t result_ = 2;
};
