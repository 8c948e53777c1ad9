#pragma once

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include "IFSRowBuffer.h"

// The bound columns of one ODBC statement: each column fetched as text into a fixed buffer.
class CFSODBCRowBuffer : public IFSRowBuffer {
 public:
  struct Binding {
    SQLSMALLINT cType = SQL_C_CHAR;
    char value[256] = {};
    // SQL_NULL_DATA after a fetch marks a null value.
    SQLLEN indicator = SQL_NTS;
  };

  CFSODBCRowBuffer() = default;
  CFSODBCRowBuffer(const CFSODBCRowBuffer&) = delete;
  CFSODBCRowBuffer& operator=(const CFSODBCRowBuffer&) = delete;
  ~CFSODBCRowBuffer() = default;

  // A new binding record at the end; its buffers stay where they are for the statement's life.
  Binding& addBinding();

  // Throws CCOLogicException for an index outside 1..columnCount.
  void getColumn(int index, std::string& text, bool& isNull, ICOErrorHandler& handler) override;
  int columnCount() override { return static_cast<int>(bindings_.size()); }

 private:
  std::vector<std::unique_ptr<Binding>> bindings_;
};
