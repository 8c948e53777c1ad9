#pragma once
// A stand-in of the shell's application object for the editors' tests: a model of the test's
// own, a model file path and folder that the test sets, the page named by selected, and real
// settings in a user hive of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "editors/IEditorsApplication.h"
#include "model_fixture.h"
#include "shell/clsSettings.h"

namespace modeltest {

// The user hive in a folder of the test's own while it lives; the previous one comes back after.
class ScratchUserHive {
 public:
  explicit ScratchUserHive(const std::filesystem::path& folder) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) previous_ = old;
    std::filesystem::create_directories(folder);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~ScratchUserHive() {
    if (previous_) {
      setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  ScratchUserHive(const ScratchUserHive&) = delete;
  ScratchUserHive& operator=(const ScratchUserHive&) = delete;

 private:
  std::optional<std::string> previous_;
};

class EditorsApplicationStandIn final : public IEditorsApplication {
 public:
  EditorsApplicationStandIn(IFAModel* model, std::string folder, std::string filePath = std::string())
      : filePath(std::move(filePath)), folder_(std::move(folder)), userHive_(std::filesystem::path(folder_) / ".user") {
    model->AddRef();
    model_ = platform::ComPtr<IFAModel>(model);
  }
  platform::ComPtr<IFAModel> Model() override { return model_; }
  std::string ModelFilePath() override { return filePath; }
  bool IsModelOpen() override { return !filePath.empty(); }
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
  ScratchUserHive userHive_;
  clsSettings settings_;
};

}  // namespace modeltest
