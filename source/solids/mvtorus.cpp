// The torus tool: drags out a host torus. Its row, SolidTorusTraits
// (mvsolid.cpp), says how it differs from the cube: the click mode decides
// the sequence first; a free drag stretches a torus of ring 200 and pipe 50
// over the box (divisors 400, 100, 400), in the height dialog of either
// drag mode too; the preset rests the torus on the plane by its pipe; the
// file keeps the centre anchor as a bool. Its own: the centre mapping and
// the pipe limit of message 19.
#include "solids/mvtorus.h"

namespace {

constexpr int32_t kPresetRing = 3211;
constexpr int32_t kPresetPipe = 3212;
/// The pipe of the radius stage's preview: a thin ring of the dragged radius.
constexpr double kRadiusStagePipe = 1.0;

}  // namespace

MVtorus::MVtorus() : DragSolidBase(SolidTorusTraits) {}

bool MVtorus::RegisterTool() {
  return RegisterToolPlugin(SolidTorusTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVtorus(); });
}

CentreShape MVtorus::MapCentreShape(const Vector3& s, int32_t stage, const HSettings*) const {
  if (stage == ClickFirstPointTaken) {
    return {{s.x / 2, kRadiusStagePipe, s.x / 2}, {s.x, kRadiusStagePipe, s.x}, 0.0};
  }
  // The torus is twice its pipe high: it rests on the plane at half the height.
  if (stage == ClickFootprintTaken) return {{s.x / 2, s.y / 2, s.x / 2}, s, s.y / 2};
  return {s, s, 0.0};
}

void MVtorus::ApplySizeRule(HSettings* settings) {
  if (settings == nullptr) return;
  const double ring = Cfg_GetFloat(settings, kPresetRing, 0.0);
  if (Cfg_GetFloat(settings, kPresetPipe, 0.0) > ring) Cfg_SetFloat(settings, kPresetPipe, ring);
}
