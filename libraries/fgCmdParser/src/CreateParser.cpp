/*
 * Creates a parser behind a C entry point, giving null instead of throwing.
 */
#include <new>

#include "CFGCmdParser.h"
#include "IFGCmdParser.h"

extern "C" IFGCmdParser* CreateParser(ICOErrorHandler* errorHandler) {
  try {
    return new (std::nothrow) CFGCmdParser(errorHandler);
  } catch (...) {
    return nullptr;
  }
}
