// Per-run side storage of the host: the run anchor and its slots (see runstore.h).
#include "geom/runstore.h"

namespace host {

namespace {

struct RunAnchorBody : HostObj {
  RunAnchorBody() : HostObj(kinds::RunAnchor) {}
  std::map<const void*, std::shared_ptr<void>> slots;
};

// The anchor of the current run. The pointer may dangle once its run is
// over; it is only compared and looked up, never followed, until the
// registry confirms that a live anchor sits at that address.
const HostObj* g_anchor = nullptr;

RunAnchorBody& anchor() {
  Registry& reg = state().registry;
  // Registry keys are HostObj addresses, so a live address is a HostObj.
  if (g_anchor == nullptr || !reg.isLive(g_anchor) || g_anchor->kind != kinds::RunAnchor) {
    g_anchor = reg.make<RunAnchorBody>();
  }
  return *static_cast<RunAnchorBody*>(const_cast<HostObj*>(g_anchor));
}

}  // namespace

void* runSlot(const void* tag, std::shared_ptr<void> (*make)()) {
  std::shared_ptr<void>& s = anchor().slots[tag];
  if (!s) s = make();
  return s.get();
}

}  // namespace host
