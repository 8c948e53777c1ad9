/*
 * Supplies the body of fluff, which does nothing when called.
 */
#include "CCOMemoryException.h"

void CCOMemoryException::fluff() const {}
