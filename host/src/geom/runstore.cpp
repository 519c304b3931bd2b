// Per-run side storage of the host: the run anchor and its slots (see runstore.h).
#include "geom/runstore.h"

namespace host {

namespace {

struct RunAnchorBody : HostObj {
  RunAnchorBody() : HostObj(kinds::RunAnchor) {}
  std::map<const void*, std::shared_ptr<void>> slots;
};

// The handle of the current run's anchor. A handle left from an earlier
// run names no live object of this run's registry, or one that is not an
// anchor, and a new anchor is made; looking it up costs an index, not a
// search, which matters as every run-local lookup goes through here.
const void* g_anchor = nullptr;

RunAnchorBody& anchor() {
  Registry& reg = state().registry;
  HostObj* found = reg.find(g_anchor);
  if (found == nullptr || found->kind != kinds::RunAnchor) {
    found = reg.make<RunAnchorBody>();
    g_anchor = handleOf<void>(found);
  }
  return *static_cast<RunAnchorBody*>(found);
}

}  // namespace

void* runSlot(const void* tag, std::shared_ptr<void> (*make)()) {
  std::shared_ptr<void>& s = anchor().slots[tag];
  if (!s) s = make();
  return s.get();
}

}  // namespace host
