#pragma once
// The standard variant enumerator over a snapshot taken when it is made: it owns copies of the
// elements, so later changes of the collection do not show, and clones share the snapshot.
#include <vector>

#include "platform/com/dispatch.h"

namespace platform {

// Takes ownership of the elements (they are cleared when the last enumerator is gone).
// E_OUTOFMEMORY (elements cleared) when the enumerator cannot be made.
HRESULT createSnapshotEnum(std::vector<VARIANT>&& elements, IUnknown** out);

}  // namespace platform
