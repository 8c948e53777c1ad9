#pragma once

#include <cstdint>
#include <string>

class CWBHttpRequest;

// What travels between the pages of one browser user: read from the request parameters, written
// back as hidden fields into every form of the page served.
class CFSRequestState {
 public:
  explicit CFSRequestState(CWBHttpRequest& request) : request_(&request) {}

  // fgapp, fgcurpage, fgfinal, fgver and fgmode from the request.
  void readFromRequest();
  // Appends the hidden fields of this state (CR LF first). Called before every "</form".
  void writeHiddenFields(std::string& out) const;

  const std::string& getModelPath() const { return modelPath_; }
  const std::string& getCurrentPage() const { return currentPage_; }
  void setCurrentPage(const std::string& page) { currentPage_ = page; }
  const std::string& getFinalAction() const { return finalAction_; }
  bool isTestMode() const { return testMode_; }
  bool isVersionGiven() const { return versionGiven_; }
  uint32_t getVersion() const { return version_; }
  // Marks the version given, so that every page carries it.
  void setVersion(uint32_t version);

  // The exit page: the plain report script, its cipher text (fgscript) and the signature over
  // fgapp and the cipher text (fgsig). Marks the state final.
  void setReport(const std::string& script, const std::string& cipherText, const std::string& signature);
  const std::string& getReportScript() const { return reportScript_; }
  const std::string& getScriptCipher() const { return scriptCipher_; }
  const std::string& getScriptSignature() const { return scriptSignature_; }
  bool isFinal() const { return final_; }

 private:
  void writeOrdinaryFields(std::string& out) const;
  void writeExitFields(std::string& out) const;

  CWBHttpRequest* request_;
  std::string modelPath_;
  std::string currentPage_;
  std::string finalAction_;
  std::string reportScript_;
  std::string scriptCipher_;
  std::string scriptSignature_;
  bool final_ = false;
  bool testMode_ = false;
  bool versionGiven_ = false;
  uint32_t version_ = 0;
};
