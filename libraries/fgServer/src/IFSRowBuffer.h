#pragma once

#include <string>

#include "ICOErrorHandler.h"

// The current row of a running dynamo as text columns, read by the data tags. Owned by the
// dynamo generator and destroyed as its concrete type, hence no virtual destructor.
class IFSRowBuffer {
 public:
  // index counts from 1; a null value gives isNull true and an empty text.
  virtual void getColumn(int index, std::string& text, bool& isNull, ICOErrorHandler& handler) = 0;
  virtual int columnCount() = 0;

 protected:
  IFSRowBuffer() = default;
  IFSRowBuffer(const IFSRowBuffer&) = default;
  IFSRowBuffer& operator=(const IFSRowBuffer&) = default;
  ~IFSRowBuffer() = default;
};
