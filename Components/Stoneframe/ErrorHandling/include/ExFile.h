/*
 * Carries two numbers on top of the inherited error record and overrides its name and report text;
 * a copy-constructed object takes both but starts unregistered.
 */
#pragma once
// The exception of the file classes.
#include <cstdint>
#include <string>

#include "ExGeneric.h"

class ExFile : public ExGeneric {
 public:
  ExFile(int32_t first, int32_t second);
  ExFile(const ExFile& other) = default;
  ExFile& operator=(const ExFile& other) = default;
  ~ExFile() override = default;

  std::string getExceptionName() override;
  std::string getLogString() override;
  virtual bool isKindOf(int16_t kind);

 private:
  int32_t second_ = 0;
  int32_t first_ = 0;
};
