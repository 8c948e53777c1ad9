#pragma once

#include <string>

// A reader of one version of the model file's body.
class IFGFileInput {
 public:
  virtual bool isVersion(const std::string& majorVersion,
                         const std::string& minorVersion) const = 0;
  // Reads the whole body into the model; false when the file ends early or cannot be read.
  virtual bool read() = 0;

 protected:
  IFGFileInput() = default;
  IFGFileInput(const IFGFileInput&) = default;
  IFGFileInput& operator=(const IFGFileInput&) = default;
  ~IFGFileInput() = default;
};
