/*
 * Reads single columns of the current row, either from memory bound to an ODBC statement or by
 * asking the DMS connection; both count columns from 1 and throw for an index out of range.
 */
#include <cstring>

#include "CCOLogicException.h"
#include "CFDDmsConnection.h"
#include "CFSDmsRowBuffer.h"
#include "CFSODBCRowBuffer.h"

// The returned reference stays valid as bindings_ grows, because each Binding has its own
// allocation.
CFSODBCRowBuffer::Binding& CFSODBCRowBuffer::addBinding() {
  bindings_.push_back(std::make_unique<Binding>());
  return *bindings_.back();
}

void CFSODBCRowBuffer::getColumn(int index, std::string& text, bool& isNull, ICOErrorHandler&) {
  if (index < 1 || index > columnCount()) throw CCOLogicException("CFSDynamoGenerator", __LINE__);
  const Binding& binding = *bindings_[static_cast<size_t>(index - 1)];
  isNull = binding.indicator == SQL_NULL_DATA;
  if (isNull) {
    text.clear();
    return;
  }
  // strnlen keeps the read inside the buffer when the value has no terminator.
  text.assign(binding.value, strnlen(binding.value, sizeof binding.value));
}

void CFSDmsRowBuffer::getColumn(int index, std::string& text, bool& isNull, ICOErrorHandler& handler) {
  if (index < 1 || index > columnCount()) throw CCOLogicException("CFSDynamoGenerator", __LINE__);
  connection_->getColumnData(index - 1, text, isNull, handler);
}

int CFSDmsRowBuffer::columnCount() { return connection_->getNbColumns(); }
