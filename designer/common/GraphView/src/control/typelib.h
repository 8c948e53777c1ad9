#pragma once
// The control library's type library: the member tables of its interfaces, the control's events
// among them, and the control's class as its type information describes it.
#include "platform/com/dispatchtable.h"
#include "platform/com/typeinfo.h"
#include "platform/com/typelib.h"

namespace graphview {

extern const platform::DispInterface kGraphViewTable;
extern const platform::DispInterface kGraphViewEventsTable;
extern const platform::DispInterface kGraphNodeTable;
extern const platform::DispInterface kGraphEdgeTable;
extern const platform::DispInterface kNodesTable;
extern const platform::DispInterface kEdgesTable;
extern const platform::DispInterface kEdgeArrowTable;
extern const platform::DispInterface kIAmEditableTable;

// _GraphView by default, __GraphView as its default source.
extern const platform::ClassDescription kGraphViewClass;
extern const platform::TypeLibrary kGraphViewLib;

}  // namespace graphview
