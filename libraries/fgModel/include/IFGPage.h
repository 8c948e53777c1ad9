#pragma once

#include <cstdint>
#include <string>

// A page of the application: its name, a description and its place in the designer's graph.
class IFGPage {
 public:
  virtual const std::string& getName() const = 0;
  virtual const std::string& getDescription() const = 0;
  virtual void setDescription(const std::string& description) = 0;
  virtual int16_t getLeft() const = 0;
  virtual int16_t getTop() const = 0;
  virtual void setLeft(int16_t left) = 0;
  virtual void setTop(int16_t top) = 0;
  // The page's HTML file name: the page name followed by ".htm", letter case kept.
  virtual std::string getHtmlFile() const = 0;

 protected:
  IFGPage() = default;
  IFGPage(const IFGPage&) = default;
  IFGPage& operator=(const IFGPage&) = default;
  // Pages are destroyed only by their model.
  ~IFGPage() = default;
};
