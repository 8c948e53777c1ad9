#pragma once
// A stand-in of the shell's application object for the editors' tests: a model of the test's
// own, a model file path and folder that the test sets, the page named by selected, real settings
// in a user hive of the test's own, the page and link changes, and the model's dynamos.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editors/IEditorsApplication.h"
#include "model_fixture.h"
#include "platform/msgbox.h"
#include "shell/modAutomation.h"
#include "shell/clsSettings.h"
#include "shell/modDebug.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

namespace modeltest {

using platform::ComPtr;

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

// The shell's application object as far as the editors use it, over a real model, with a model
// file path the test sets; the graph's part of each change is left out. It records the page and
// link changes it was asked for.
class EditorsApplicationStandIn : public IEditorsApplication {
 public:
  EditorsApplicationStandIn(IFAModel* model, std::string folder, std::string filePath = std::string())
      : filePath(std::move(filePath)), folder_(std::move(folder)), userHive_(std::filesystem::path(folder_) / ".user") {
    model->AddRef();
    model_ = ComPtr<IFAModel>(model);
  }
  ComPtr<IFAModel> Model() override { return model_; }
  std::string ModelFilePath() override { return filePath; }
  bool IsModelOpen() override { return !filePath.empty(); }
  std::string ModelFolder() override { return folder_; }
  ComPtr<IFAPage> SelectedPage() override { return selected.empty() ? ComPtr<IFAPage>() : page(selected); }
  clsSettings& Settings() override { return settings_; }
  bool RenamePage(const std::string& oldName, const std::string& newName, bool) override {
    calls.push_back("rename " + oldName + " " + newName);
    if (oldName == newName) return true;
    namespace mb = platform::msgbox;
    const auto refuse = [](const std::string& text) {
      mb::messageBox({0, text, modResources::LoadResString(1036), mb::MB_OK | mb::MB_ICONERROR});
      return false;
    };
    if (newName.empty() || newName.find(' ') != std::string::npos)
      return refuse(modUtility::FormatResString(1034, newName));
    if (page(newName)) return refuse(modUtility::FormatResString(1035, newName));
    if (!page(oldName)) return refuse(modUtility::FormatResString(1037, oldName));
    std::error_code ignored;
    std::filesystem::rename(std::filesystem::path(folder_) / (oldName + ".htm"),
                            std::filesystem::path(folder_) / (newName + ".htm"), ignored);
    if (FAILED(model_->RenamePage(Bstr(oldName), Bstr(newName))))
      return refuse(modUtility::FormatResString(1039, oldName, newName));
    return true;
  }
  ComPtr<IFALink> AddLink(const std::string& from, const std::string& to, const std::string&, bool) override {
    calls.push_back("add " + from + " " + to);
    ComPtr<IFALink> link;
    ComPtr<IFALinkCollection> links;
    EXPECT_EQ(model_->get_Links(links.put()), S_OK);
    const bool refused = refuseOnce.erase(to) != 0;
    if (refused || FAILED(links->Add(Bstr(from), Bstr(to), link.put()))) {
      modDebug::DebugTrace("AddLink failed: " + from + " " + to);
      link.reset();
    }
    return link;
  }
  // sName when no dynamo has it, else the base (sName, or "NewDynamo") with the first free number.
  std::string UniqueDynamoName(const std::string& sName) override {
    const std::string base = sName.empty() ? "NewDynamo" : sName;
    if (!sName.empty() && !dynamo(sName)) return sName;
    for (int n = 1;; ++n) {
      if (!dynamo(base + std::to_string(n))) return base + std::to_string(n);
    }
  }
  void RemoveLinksFrom(const std::string& from, bool) override {
    calls.push_back("remove " + from);
    if (FAILED(model_->RemoveLinksFrom(Bstr(from)))) modDebug::DebugTrace("RemoveLinksFrom failed: " + from);
  }

  // The model's dynamos; one by name (letter case ignored), none when there is no such dynamo.
  ComPtr<IFADynamoCollection> dynamos() {
    ComPtr<IFADynamoMgr> manager;
    EXPECT_EQ(model_->get_DynamoMgr(manager.put()), S_OK);
    ComPtr<IFADynamoCollection> out;
    EXPECT_EQ(manager->get_Dynamos(out.put()), S_OK);
    return out;
  }
  ComPtr<IFADynamo> dynamo(const std::string& name) {
    ComPtr<IFADynamo> found;
    if (FAILED(dynamos()->Item(Bstr(name), found.put()))) found.reset();
    return found;
  }
  ComPtr<IFADynamo> add(const std::string& name, const std::string& dsn = "", const std::string& description = "",
                        const std::string& password = "") {
    ComPtr<IFADynamo> added;
    EXPECT_EQ(dynamos()->Add(Bstr(name), added.put()), S_OK);
    modAutomation::WriteText(added.get(), &IFADynamo::put_DSN, dsn);
    modAutomation::WriteText(added.get(), &IFADynamo::put_Description, description);
    modAutomation::WriteText(added.get(), &IFADynamo::put_Password, password);
    return added;
  }
  // The dynamos' names in the collection's order.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    modAutomation::ForEachItem<IFADynamo>(dynamos().get(), IID_IFADynamo, [&](IFADynamo* d) {
      out.push_back(modAutomation::ReadText(d, &IFADynamo::get_Name));
    });
    return out;
  }

  std::string selected;
  std::string filePath;
  // Targets whose next AddLink fails.
  std::set<std::string> refuseOnce;
  std::vector<std::string> calls;

 private:
  ComPtr<IFAPage> page(const std::string& name) {
    ComPtr<IFAPageCollection> pages;
    EXPECT_EQ(model_->get_Pages(pages.put()), S_OK);
    ComPtr<IFAPage> found;
    EXPECT_EQ(pages->Item(Bstr(name), found.put()), S_OK);
    return found;
  }

  ComPtr<IFAModel> model_;
  std::string folder_;
  ScratchUserHive userHive_;
  clsSettings settings_;
};

}  // namespace modeltest
