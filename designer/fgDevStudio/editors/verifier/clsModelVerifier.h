#pragma once
// The application verifier: runs the fixed list of rules on a model, keeps what it found and
// writes its verdict into the model's deployable flag. A failing call into the model, the
// utility server or the data-source lists ends Verify with std::runtime_error; the model's flag
// is then left as it was.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "editors/verifier/clsModelVerifyErrors.h"
#include "editors/verifier/clsPageVerify.h"
#include "platform/com/comptr.h"
#include "shell/IDesignerEditors.h"

class IFAModel;
class IFAUtility;

class clsModelVerifier final : public IModelVerifier {
 public:
  clsModelVerifier();
  ~clsModelVerifier() override;

  // True when nothing at all was recorded (no error and no warning kept).
  bool Verify(IFAModel* model, const std::string& modelFolder) override;
  void IgnoreWarnings(bool ignore) override { ignoreWarnings_ = ignore; }
  bool IgnoreWarnings() const { return ignoreWarnings_; }

  const clsModelVerifyErrors& ModelErrors() const { return modelErrors_; }
  // True when the last Verify recorded no error.
  bool IsDeployable() const { return deployable_; }

 private:
  // One link as the rules read it.
  struct Link {
    std::string fromPage;
    std::string toPage;
    std::string condition;
  };
  using LinkList = std::vector<const Link*>;

  bool CheckModel();
  void CheckModelRules();
  void CheckPages();
  void CheckReachability();
  void MarkReachedFromEntry(const std::string& pageName);
  void MarkCanReachExit(const std::string& pageName);
  // Marks the page and every page reached from it along the links (forward) or against them.
  void markAlongLinks(const std::string& pageName, bool clsPageVerify::*mark, bool forward);
  clsPageVerify* FindPageVerify(const std::string& pageName);
  LinkList GetLinksFrom(const std::string& pageName) const;
  LinkList GetLinksTo(const std::string& pageName) const;
  LinkList GetLinksToOrFrom(const std::string& pageName) const;
  void CheckDynamos();
  void CheckScriptBlocks();
  void AddError(int16_t id, const std::string& context, const std::string& argument = "");
  void AddWarning(int16_t id, const std::string& context, const std::string& argument = "");

  void readLinks();
  bool fileExists(const std::string& path) const;

  clsModelVerifyErrors modelErrors_;
  bool ignoreWarnings_ = false;
  bool deployable_ = true;
  platform::ComPtr<IFAModel> model_;
  std::string modelFolder_;

  // What one run reads once: the model's links in the collection's order with the positions of
  // the links from and to each page name, the page names in the collection's order, the page
  // records by name and the utility server's object.
  std::vector<Link> links_;
  std::unordered_map<std::string, std::vector<size_t>> linksFrom_, linksTo_;
  std::vector<std::string> pageNames_;
  std::vector<clsPageVerify> pageRecords_;
  std::unordered_map<std::string, size_t> recordOf_;
  platform::ComPtr<IFAUtility> utility_;
  std::string entryPage_, exitPage_, errorPage_;
};
