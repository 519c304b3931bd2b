// The sphere tool: drags out a host sphere. Its row, SolidSphereTraits
// (mvsolid.cpp), says how it differs from the cube: the click mode decides
// the sequence first; a free drag stretches a sphere of radius 100 over the
// box (divisor 200); the centre drag takes two clicks, the point where the
// sphere touches the plane and its radius; the preset shifts the anchors by
// the full radius. What the row cannot say is the half sphere.
#include "solids/mvsphere.h"

namespace {

constexpr int32_t kSphereType = 3213;
constexpr int32_t kSphereTypeHalf = 3219;

}  // namespace

MVsphere::MVsphere() : DragSolidBase(SolidSphereTraits) {}

bool MVsphere::RegisterTool() {
  return RegisterToolPlugin(SolidSphereTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVsphere(); });
}

bool MVsphere::CentreOnBase(const HSettings* settings) const {
  // The half sphere is one radius high: its centre is the middle of its
  // flat face, which lies on the base.
  return Cfg_GetInt(settings, kSphereType, 0) == kSphereTypeHalf;
}
