#pragma once

#include <string>
#include <vector>

#include "ICOErrorHandler.h"

class CWBHttpRequest;

// Scans a page file into an in-memory page: copies its bytes, hands every run-time tag
// <% Name(arguments) %> to onTag and calls the other hooks at the start and end of the body and
// of every form. The page is sent only after the whole file was processed, so a failure never
// reaches the browser as half a page. One generator serves one page. Destroyed as its concrete
// class, hence no virtual destructor.
class AFSPageGenerator {
 public:
  AFSPageGenerator(CWBHttpRequest& request, ICOErrorHandler& handler);
  AFSPageGenerator(const AFSPageGenerator&) = delete;
  AFSPageGenerator& operator=(const AFSPageGenerator&) = delete;

  // True when the whole file was processed; false when it cannot be opened or a hook failed.
  bool generate(const std::string& path);
  // The HTML header, then the whole page; false when either cannot be written.
  bool send();

  const std::string& getPage() const { return page_; }

 protected:
  ~AFSPageGenerator() = default;

  // Right after the ">" that ends <body ...> or <form ...>.
  virtual bool onBodyStart() = 0;
  virtual bool onBodyEnd() = 0;
  virtual bool onFormStart() = 0;
  // When "</form" is met, before any of it is written.
  virtual bool onFormEnd() = 0;
  // Quoted arguments keep their quotes.
  virtual bool onTag(const std::string& name, const std::vector<std::string>& arguments) = 0;

  void write(const std::string& text) { page_ += text; }
  ICOErrorHandler& getHandler() { return handler_; }

 private:
  class Scanner;

  void reportCut(uint32_t id, const std::string& text);

  CWBHttpRequest* request_;
  ICOErrorHandler& handler_;
  std::string page_;
};
