// The snapping library: per-document snap settings and mode flags, the
// work-plane object, and snap engines (the search itself is in snap/).
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "snap/snapengine.h"
#include "table/impl.h"
#include "view/viewstate.h"

namespace host::impl {

namespace {

// Holds raw pointers to the engine's document and view together with the generation each had at
// Snap_Init. boundScene uses a pointer only while the registry still counts it live and its
// generation still matches the recorded one. lastMatrix is only stored by Snap_Call40 and is not
// read in this file.
struct SnapEngineBody : HostObj {
  SnapEngineBody() : HostObj(Kind::SnapEngine) {}
  HostObj* doc = nullptr;
  uint64_t docGeneration = 0;
  HostObj* view = nullptr;
  uint64_t viewGeneration = 0;
  HMat lastMatrix{};  ///< the frame handed over by Snap_Call40
};

/// The engine's document and view while both are still alive.
bool boundScene(const SnapEngineBody& b, DocBody*& doc, ViewBody*& view) {
  // The liveness check comes first, so a generation is read only from an object the registry still
  // holds; a null pointer (engine never initialised) fails before either check.
  const Registry& reg = state().registry;
  if (b.doc == nullptr || b.view == nullptr || !reg.isLive(b.doc) || !reg.isLive(b.view)) return false;
  if (b.doc->generation != b.docGeneration || b.view->generation != b.viewGeneration) return false;
  doc = static_cast<DocBody*>(b.doc);
  view = static_cast<ViewBody*>(b.view);
  return true;
}

}  // namespace

// When the failure hook fires, the module gets a null engine and no body is made.
HSnapEngine* Snap_New() {
  if (injectFailure("Snap_New")) return nullptr;
  SnapEngineBody* e = state().registry.make<SnapEngineBody>();
  e->freeStanding = true;
  return handleOf<HSnapEngine>(e);
}

// An empty slot is left as it is; after a release the slot is cleared, so calling again on the
// same slot does nothing.
void Snap_FreeAndClear(HSnapEngine** e) {
  checkSlot(e, "snap engine");
  if (*e == nullptr) return;
  state().registry.release(as<SnapEngineBody>(*e, Kind::SnapEngine, "snap engine"));
  *e = nullptr;
}

// A null document or view returns false and keeps any earlier binding. The generations are
// captured here, so a later change to either object's generation makes Snap_SnapPoint find nothing
// until Snap_Init runs again.
bool Snap_Init(HSnapEngine* e, HDoc* doc, HView* view, int32_t) {
  SnapEngineBody& b = *as<SnapEngineBody>(e, Kind::SnapEngine, "snap engine");
  if (doc == nullptr || view == nullptr) return false;
  b.doc = &docOf(doc);
  b.docGeneration = b.doc->generation;
  b.view = &viewOf(view);
  b.viewGeneration = b.view->generation;
  return true;
}

// The hit is in and out: the search starts from a copy of *hit, and *hit is overwritten only when
// the search succeeds, so on any false return the caller's hit is unchanged. Non-zero flags are
// only recorded.
bool Snap_SnapPoint(HSnapEngine* e, HVec3 p, HSnapHit* hit, int32_t flags) {
  SnapEngineBody& b = *as<SnapEngineBody>(e, Kind::SnapEngine, "snap engine");
  if (hit == nullptr) fault("null snap hit");
  if (flags != 0) record("Snap_SnapPoint flags " + std::to_string(flags));
  DocBody* doc = nullptr;
  ViewBody* view = nullptr;
  // An engine that was never initialised, or whose document or view is
  // gone, finds nothing.
  if (!boundScene(b, doc, view)) return false;
  // A NaN or infinite point returns false before the search runs.
  if (!geo::finite(p)) return false;
  HSnapHit found = *hit;
  if (!snap::snapPoint(*doc, *view, p, found)) return false;
  *hit = found;
  return true;
}

// The master mode answers the document-wide enabled flag; any other mode missing from the map
// counts as off, and find keeps this query from adding entries.
bool Snap_ModeIsOn(HDoc* doc, int32_t mode) {
  const SnapState& s = docOf(doc).snap;
  if (mode == hostapi::SnapMode_Master) return s.enabled;
  auto it = s.modes.find(mode);
  return it != s.modes.end() && it->second;
}

// operator[] adds the mode on first use; switching a mode off stores false rather than erasing it.
void Snap_SwitchMode(bool on, HDoc* doc, int32_t mode) {
  SnapState& s = docOf(doc).snap;
  if (mode == hostapi::SnapMode_Master) {
    s.enabled = on;
  } else {
    s.modes[mode] = on;
  }
}

// Keys are set into the caller's container without clearing it, so other keys stay. The snap type
// goes under both its own key and the mirror key.
void Snap_CopySettings(HDoc* doc, int32_t, HSettings* out) {
  const SnapState& s = docOf(doc).snap;
  Container& c = settingsOf(out).c;
  c.set(hostapi::SnapSetting_Enable, s.enabled);
  c.set(hostapi::SnapSetting_Radius, s.radius);
  c.set(hostapi::SnapSetting_QuantizeEnable, s.quantize);
  c.set(hostapi::SnapSetting_SnapType, s.snapType);
  c.set(hostapi::SnapSetting_SnapTypeMirror, s.snapType);
}

// Each key missing from the container keeps the document's current value, passed in as the
// getter's default.
void Snap_StoreSettings(HDoc* doc, const HSettings* in, int32_t) {
  SnapState& s = docOf(doc).snap;
  const Container& c = settingsOf(in).c;
  s.enabled = c.getBool(hostapi::SnapSetting_Enable, s.enabled);
  s.radius = c.getFloat(hostapi::SnapSetting_Radius, s.radius);
  s.quantize = c.getBool(hostapi::SnapSetting_QuantizeEnable, s.quantize);
  // The snap type is taken from 431000020; 1003 is only a read-only mirror.
  s.snapType = c.getInt(hostapi::SnapSetting_SnapType, s.snapType);
}

// Null when the document has no work plane.
HNode* Snap_WorkPlaneObject(HDoc* doc) {
  DocBody& d = docOf(doc);
  return d.workPlane ? handleOf<HNode>(d.workPlane) : nullptr;
}

void Snap_SetWorkPlaneMode(HView* view, int32_t mode) {
  ViewState& s = viewState(view);
  s.workPlaneMode = mode;
  record("Snap_SetWorkPlaneMode " + std::to_string(mode));
}

// The document handle is only checked (docOf faults on a bad one); a null matrix keeps the
// previous one. Always true unless a check faults.
bool Snap_Call40(HSnapEngine* e, HDoc* doc, const HMat* m, int32_t flags) {
  SnapEngineBody& b = *as<SnapEngineBody>(e, Kind::SnapEngine, "snap engine");
  if (doc != nullptr) (void)docOf(doc);
  if (m != nullptr) b.lastMatrix = *m;
  record("Snap_Call40 " + std::to_string(flags));
  return true;
}

// Only checks the handle and records the call; always true.
bool Snap_Call48(HSnapEngine* e) {
  (void)as<SnapEngineBody>(e, Kind::SnapEngine, "snap engine");
  record("Snap_Call48");
  return true;
}

}  // namespace host::impl
