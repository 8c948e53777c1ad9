#pragma once

#include <cstdint>

#include "ICOErrorContext.h"
#include "ODBCSqlState.h"

// The detail of one ODBC diagnostic record, passed with each notification of the ODBC library.
// Handlers read it during notify and never keep the pointer.
class CFCODBCErrorContext : public ICOErrorContext {
 public:
  CFCODBCErrorContext(ODBCSqlState sqlState, int32_t nativeError)
      : sqlState_(sqlState), nativeError_(nativeError) {}

  // Destroys a context that was made with new.
  virtual void release() { delete this; }
  virtual ODBCSqlState getSqlState() const { return sqlState_; }
  virtual int32_t getNativeError() const { return nativeError_; }

 private:
  ODBCSqlState sqlState_;
  int32_t nativeError_;
};
