#pragma once
// The process-wide mutexes of the error framework, built when the library loads and never
// destroyed (exit-time destructors may still log). Lock order, outermost first: manager, the
// singleton mutexes (only while a pointer is read or made), the work-id table, the protocol's
// list, each logger's own lock.
class TFMutex;

TFMutex& efManagerMutex();
TFMutex& efHandlerSingletonMutex();
TFMutex& efProtocolSingletonMutex();
TFMutex& efInternalIdMutex();
