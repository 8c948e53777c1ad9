#pragma once
// The component's type library: the member tables of its two services' interfaces, of the
// interface its clients implement and of the timer's events, with its two enumerations.
#include "platform/com/dispatchtable.h"
#include "platform/com/typelib.h"
#include "platform/com/typeinfo.h"

namespace subclasser {

extern const platform::DispInterface kGSubClassTable;
extern const platform::DispInterface kISubClassTable;
extern const platform::DispInterface kTimerTable;
extern const platform::DispInterface kTimerEventsTable;
// The timer class: its interface and, as default source, its events.
extern const platform::ClassDescription kTimerClass;

extern const platform::TypeLibrary kTypeLibrary;

}  // namespace subclasser
