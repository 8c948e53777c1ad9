#pragma once
// The property bag of the host's form: values by name; a value equal to its default need not be
// stored.
#include "platform/com/variant.h"

class IGraphPropertyBag {
 public:
  virtual ~IGraphPropertyBag() = default;
  // False when the bag holds no value of that name.
  virtual bool read(const char* name, VARIANT* value) = 0;
  virtual void write(const char* name, const VARIANT& value, const VARIANT& defaultValue) = 0;
};
