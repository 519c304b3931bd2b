// Per-run side storage for the geometry, view and snapping services.
//
// The scene's element bodies do not carry view frames, polygon data or
// caches, so these live beside them, keyed by (body address, generation):
// the generation makes a key unique for the whole run even when an address
// is reused after a free. The storage itself hangs off a host object in the
// run's registry, so it ends with the run and never leaks into the next one.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core.h"

namespace host {

/// Handle kinds of the services here.
namespace kinds {
constexpr Kind RunAnchor = Kind::RunAnchor;
constexpr Kind PickBuffer = Kind::PickBuffer;
constexpr Kind PickList = Kind::PickList;
constexpr Kind RayCollider = Kind::RayCollider;
constexpr Kind Canvas = Kind::Canvas;
}  // namespace kinds

struct BodyKey {
  const void* body = nullptr;
  uint64_t generation = 0;
  auto operator<=>(const BodyKey&) const = default;
};
inline BodyKey keyOf(const HostObj* o) { return {o, o ? o->generation : 0}; }

/// The run-scoped anchor; made on first use in each run.
void* runSlot(const void* tag, std::shared_ptr<void> (*make)());

/// One instance of T per run, default-constructed on first use. T's
/// destructor runs when the run's registry is torn down: it must not touch
/// other host objects.
template <class T>
T& runLocal() {
  static const char tag = 0;
  return *static_cast<T*>(runSlot(&tag, [] { return std::shared_ptr<void>(std::make_shared<T>()); }));
}

/// Room for n in a buffer that is kept for the run's next uses, with half
/// as much again to spare: the next object is often this one grown a
/// little (one more shape combined in). What the buffer held is dropped
/// when it has to grow.
template <class T>
void reserveWithRoom(std::vector<T>& v, size_t n) {
  if (v.capacity() < n) {
    v.clear();
    v.reserve(n + n / 2);
  }
}

}  // namespace host
