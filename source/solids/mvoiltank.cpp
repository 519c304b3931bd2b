// The oil tank tool: drags out a host oil tank (size: x the radius, y the
// height, z the cap height). Its row, SolidOilTankTraits (mvsolid.cpp), says
// how it differs from the cube: a free drag stretches a tank of radius 100,
// height 200 and cap 25 over the box (divisors 200); the picked height keeps
// the preset cap and never ends below the tank's minimum height. Its own:
// the centre drag's height stage and the cap limit of message 19.
#include "solids/mvoiltank.h"

#include <algorithm>

namespace {

constexpr int32_t kPresetRadius = 3151;
constexpr int32_t kPresetHeight = 3152;
constexpr int32_t kPresetCap = 3164;
/// The centre drag's cap height.
constexpr double kCentreCap = 25.0;

}  // namespace

MVoiltank::MVoiltank() : DragSolidBase(SolidOilTankTraits) {}

bool MVoiltank::RegisterTool() {
  return RegisterToolPlugin(SolidOilTankTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVoiltank(); });
}

CentreShape MVoiltank::MapCentreShape(const Vector3& s, int32_t stage, const HSettings* settings) const {
  // The radius stage shows a flat disc without cap.
  if (stage == ClickFirstPointTaken) return {{s.x / 2, s.y, 0.0}, {s.x, s.y, s.x}, 0.0};
  if (stage == ClickFootprintTaken) {
    // The radius fixed at the radius stage, whatever the cursor does now.
    const double r = State().ShapeSize.x;
    // The tank's minimum height, the same as the picked height's; below it
    // the tank still stands on the plane, at half the height used.
    const double height = std::max(s.y, Solid().presetShape(settings).pickMinHeight);
    return {{r, height, kCentreCap}, {2 * r, s.y, 2 * r}, height / 2};
  }
  return {s, s, 0.0};
}

void MVoiltank::ApplySizeRule(HSettings* settings) {
  if (settings == nullptr) return;
  const double r = Cfg_GetFloat(settings, kPresetRadius, 0.0);
  const double h = Cfg_GetFloat(settings, kPresetHeight, 0.0);
  double cap = Cfg_GetFloat(settings, kPresetCap, 0.0);
  if (cap > r) {
    cap = r;
    Cfg_SetFloat(settings, kPresetCap, cap);
  }
  if (2 * cap > h) Cfg_SetFloat(settings, kPresetCap, h / 2);
}
