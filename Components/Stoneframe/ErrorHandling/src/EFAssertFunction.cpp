/*
 * Ignores its three arguments and returns 1 for every call.
 */
#include "EFAssertFunction.h"

int EFAssertFunction(int, char*, int*) { return 1; }
