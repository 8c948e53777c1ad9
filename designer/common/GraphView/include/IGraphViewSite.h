#pragma once
// What the control asks of its container.
#include <string>

class IGraphViewSite {
 public:
  virtual ~IGraphViewSite() = default;
  virtual bool userMode() = 0;
  virtual std::string extenderName() = 0;
  // A persisted property changed (the container's change notification and dirty flag).
  virtual void propertyChanged(const char* name) = 0;
};
