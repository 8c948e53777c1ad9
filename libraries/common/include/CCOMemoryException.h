#pragma once

#include "ICOMemoryException.h"

// The one implementation of the out-of-memory exception; it carries no data.
class CCOMemoryException : public ICOMemoryException {
 public:
  CCOMemoryException() = default;
  CCOMemoryException(const CCOMemoryException&) = default;
  CCOMemoryException& operator=(const CCOMemoryException&) = default;
  ~CCOMemoryException() = default;

  void fluff() const override;
};
