#pragma once
// The standard variant enumerator over a snapshot taken when it is made: it owns copies of the
// elements, so later changes of the collection do not show, and clones share the snapshot.
#include <cstddef>
#include <vector>

#include "platform/com/dispatch.h"

namespace platform {

// Takes ownership of the elements (they are cleared when the last enumerator is gone).
// E_OUTOFMEMORY (elements cleared) when the enumerator cannot be made.
HRESULT createSnapshotEnum(std::vector<VARIANT>&& elements, IUnknown** out);

// Collects the objects of a collection's _NewEnum, one VT_DISPATCH element each, and makes the
// enumerator over them. Whatever has not gone into an enumerator is released with the builder,
// so a member that fails half way leaks nothing.
class SnapshotBuilder {
 public:
  SnapshotBuilder() = default;
  ~SnapshotBuilder();
  SnapshotBuilder(const SnapshotBuilder&) = delete;
  SnapshotBuilder& operator=(const SnapshotBuilder&) = delete;

  // Throws std::bad_alloc.
  void reserve(size_t count) { elements_.reserve(count); }
  // Takes over the caller's reference to object (null is kept as a null element). When memory
  // runs out the reference is released and std::bad_alloc is thrown.
  void add(IDispatch* object);
  // A new enumerator holding the elements; the builder is empty afterwards.
  HRESULT enumerate(IUnknown** out);

 private:
  std::vector<VARIANT> elements_;
};

}  // namespace platform
