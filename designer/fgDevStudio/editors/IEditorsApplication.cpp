/*
 * Keeps one process-wide pointer, not owned, that the setter replaces and the getter returns.
 */
#include "editors/IEditorsApplication.h"

namespace {
IEditorsApplication* g_application = nullptr;
}

IEditorsApplication* EditorsApplication() { return g_application; }
void SetEditorsApplication(IEditorsApplication* application) { g_application = application; }
