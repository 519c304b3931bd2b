// The capsule tool: drags out a host capsule (size: x the radius, y the
// height). Its row, SolidCapsuleTraits (mvsolid.cpp), says how it differs
// from the cube: a free drag stretches a capsule of radius 50 and height 200
// over the box (divisors 100, 200, 100); the centre drag gives the radius
// and the height; the picked height starts, and never ends, below the
// capsule's diameter. Its own: the diameter rule of message 19.
#include "solids/mvcapsule.h"

namespace {

constexpr int32_t kPresetRadius = 3111;
constexpr int32_t kPresetHeight = 3112;
constexpr int32_t kPickHeightFlag = 3130;

}  // namespace

MVcapsule::MVcapsule() : DragSolidBase(SolidCapsuleTraits) {}

bool MVcapsule::RegisterTool() {
  return RegisterToolPlugin(SolidCapsuleTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVcapsule(); });
}

void MVcapsule::ApplySizeRule(HSettings* settings) {
  if (settings == nullptr) return;
  const double r = Cfg_GetFloat(settings, kPresetRadius, 0.0);
  const double h = Cfg_GetFloat(settings, kPresetHeight, 0.0);
  if (2 * r <= h) return;
  // With the picked height the typed height is not used for the shape:
  // the radius wins and the height follows. Otherwise the height wins.
  const bool pickedHeight = solidgeo::DragMode(settings) == DragModeCenter && solidgeo::PresetOn(settings) &&
                            Cfg_GetBool(settings, kPickHeightFlag, false);
  if (pickedHeight) {
    Cfg_SetFloat(settings, kPresetHeight, 2 * r);
  } else {
    Cfg_SetFloat(settings, kPresetRadius, h / 2);
  }
}
