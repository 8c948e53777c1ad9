#pragma once

#include <string>

#include "IFSRowBuffer.h"

class CFDDmsConnection;

// The current row of a DMS connection's open request.
class CFSDmsRowBuffer : public IFSRowBuffer {
 public:
  explicit CFSDmsRowBuffer(CFDDmsConnection& connection) : connection_(&connection) {}
  ~CFSDmsRowBuffer() = default;

  // Throws CCOLogicException for an index outside 1..columnCount.
  void getColumn(int index, std::string& text, bool& isNull, ICOErrorHandler& handler) override;
  int columnCount() override;

 private:
  CFDDmsConnection* connection_;
};
