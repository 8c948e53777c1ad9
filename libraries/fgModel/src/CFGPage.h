/*
 * Stores one page's name, description and position. The position starts at 0, 0 and takes any
 * int16_t value. Renaming only the page would leave the model's map key, links and settings on the
 * old name, so it goes through CFGModel::renamePage.
 */
#pragma once

#include <string>

#include "IFGPage.h"

class CFGPage final : public IFGPage {
 public:
  explicit CFGPage(const std::string& name) : name_(name) {}
  CFGPage(const CFGPage&) = delete;
  CFGPage& operator=(const CFGPage&) = delete;
  ~CFGPage() = default;

  const std::string& getName() const override { return name_; }
  const std::string& getDescription() const override { return description_; }
  void setDescription(const std::string& description) override { description_ = description; }
  int16_t getLeft() const override { return left_; }
  int16_t getTop() const override { return top_; }
  void setLeft(int16_t left) override { left_ = left; }
  void setTop(int16_t top) override { top_ = top; }
  // Built anew on each call, so it follows a rename: "Start" gives "Start.htm".
  std::string getHtmlFile() const override { return name_ + ".htm"; }

  // Only the model renames a page, together with everything that refers to it.
  void setName(const std::string& name) { name_ = name; }

 private:
  std::string name_;
  std::string description_;
  int16_t left_ = 0;
  int16_t top_ = 0;
};
