// The snapping library: per-document snap settings and mode flags, the
// work-plane object, and snap engines (the search itself comes with the
// snap engine of the scene services).
#include "hostapi/ids.h"
#include "scene/scene.h"
#include "table/impl.h"

namespace host::impl {

namespace {

struct SnapEngineBody : HostObj {
  SnapEngineBody() : HostObj(Kind::SnapEngine) {}
  HostObj* doc = nullptr;
  HostObj* view = nullptr;
};

}  // namespace

HSnapEngine* Snap_New() {
  if (injectFailure("Snap_New")) return nullptr;
  SnapEngineBody* e = state().registry.make<SnapEngineBody>();
  e->freeStanding = true;
  return handleOf<HSnapEngine>(e);
}

void Snap_FreeAndClear(HSnapEngine** e) {
  if (e == nullptr) fault("null snap engine slot");
  if (*e == nullptr) return;
  state().registry.release(as<SnapEngineBody>(*e, Kind::SnapEngine, "snap engine"));
  *e = nullptr;
}

bool Snap_Init(HSnapEngine* e, HDoc* doc, HView* view, int32_t) {
  SnapEngineBody& b = *as<SnapEngineBody>(e, Kind::SnapEngine, "snap engine");
  if (doc == nullptr || view == nullptr) return false;
  b.doc = &docOf(doc);
  b.view = &viewOf(view);
  return true;
}

bool Snap_SnapPoint(HSnapEngine* e, HVec3, HSnapHit* hit, int32_t) {
  (void)as<SnapEngineBody>(e, Kind::SnapEngine, "snap engine");
  if (hit == nullptr) fault("null snap hit");
  record("Snap_SnapPoint");
  return false;
}

bool Snap_ModeIsOn(HDoc* doc, int32_t mode) {
  const SnapState& s = docOf(doc).snap;
  if (mode == hostapi::SnapMode_Master) return s.enabled;
  auto it = s.modes.find(mode);
  return it != s.modes.end() && it->second;
}

void Snap_SwitchMode(bool on, HDoc* doc, int32_t mode) {
  SnapState& s = docOf(doc).snap;
  if (mode == hostapi::SnapMode_Master) {
    s.enabled = on;
  } else {
    s.modes[mode] = on;
  }
}

void Snap_CopySettings(HDoc* doc, int32_t, HSettings* out) {
  const SnapState& s = docOf(doc).snap;
  Container& c = settingsOf(out).c;
  c.set(hostapi::SnapSetting_Enable, s.enabled);
  c.set(hostapi::SnapSetting_Radius, s.radius);
  c.set(hostapi::SnapSetting_QuantizeEnable, s.quantize);
  c.set(hostapi::SnapSetting_SnapType, s.snapType);
  c.set(hostapi::SnapSetting_SnapTypeMirror, s.snapType);
}

void Snap_StoreSettings(HDoc* doc, const HSettings* in, int32_t) {
  SnapState& s = docOf(doc).snap;
  const Container& c = settingsOf(in).c;
  s.enabled = c.getBool(hostapi::SnapSetting_Enable, s.enabled);
  s.radius = c.getFloat(hostapi::SnapSetting_Radius, s.radius);
  s.quantize = c.getBool(hostapi::SnapSetting_QuantizeEnable, s.quantize);
  // The snap type is taken from 431000020; 1003 is only a read-only mirror.
  s.snapType = c.getInt(hostapi::SnapSetting_SnapType, s.snapType);
}

HNode* Snap_WorkPlaneObject(HDoc* doc) {
  DocBody& d = docOf(doc);
  return d.workPlane ? handleOf<HNode>(d.workPlane) : nullptr;
}

}  // namespace host::impl
