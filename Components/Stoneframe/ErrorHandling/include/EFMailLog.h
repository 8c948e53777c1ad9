#pragma once
// The mail logger keeps a mail-to list and sends nothing.
#include <string>

#include "EFLogger.h"

class EFMailLog : public EFLogger {
 public:
  // The argument has no effect: the protocol always owns a mail logger.
  explicit EFMailLog(bool owned);
  ~EFMailLog() override = default;

  bool write(const char* text, const char* extraText, const char* component, int16_t severity, const char* swid,
             const char* detail, const char* timestamp) override;
  // Does nothing and returns true.
  bool write(const char* text, const char* component, int16_t severity, const char* swid, const char* detail,
             const char* timestamp) override;

  const std::string& getMailToList() const { return mailToList_; }
  void setMailToList(const std::string& list) { mailToList_ = list; }

 private:
  std::string mailToList_;
};
