#pragma once
// A stand-in of the shell's application object for the editors' tests: a model of the test's
// own, a model file path and folder that the test sets, the page named by selected, and real
// settings.
#include <gtest/gtest.h>

#include <string>

#include "editors/IEditorsApplication.h"
#include "model_fixture.h"
#include "shell/clsSettings.h"

namespace modeltest {

class EditorsApplicationStandIn final : public IEditorsApplication {
 public:
  EditorsApplicationStandIn(IFAModel* model, std::string folder, std::string filePath = std::string())
      : filePath(std::move(filePath)), folder_(std::move(folder)) {
    model->AddRef();
    model_ = platform::ComPtr<IFAModel>(model);
  }
  platform::ComPtr<IFAModel> Model() override { return model_; }
  std::string ModelFilePath() override { return filePath; }
  std::string ModelFolder() override { return folder_; }
  platform::ComPtr<IFAPage> SelectedPage() override {
    platform::ComPtr<IFAPage> page;
    if (selected.empty()) return page;
    platform::ComPtr<IFAPageCollection> pages;
    EXPECT_EQ(model_->get_Pages(pages.put()), S_OK);
    EXPECT_EQ(pages->Item(Bstr(selected), page.put()), S_OK);
    return page;
  }
  clsSettings& Settings() override { return settings_; }

  std::string selected;
  std::string filePath;

 private:
  platform::ComPtr<IFAModel> model_;
  std::string folder_;
  clsSettings settings_;
};

}  // namespace modeltest
