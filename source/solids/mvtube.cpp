// The tube tool: drags out a host tube (size: x the outer radius, y the
// height, z the inner radius). Its row, SolidTubeTraits (mvsolid.cpp), says
// how it differs from the cube: a free drag stretches a tube of outer
// radius 200, height 100 and inner radius 50 over the box (divisors 400,
// 100, 400); the height dialog scales the same way, or in the centre drag
// keeps the outer radius within half the height. Its own: the inner radius
// of the centre drag and the rule that the inner radius never exceeds the
// outer one, in the settings (message 19) and after the dialog.
#include "solids/mvtube.h"

#include <algorithm>

namespace {

constexpr int32_t kPresetInner = 3221;
constexpr int32_t kPresetOuter = 3222;
/// The centre drag's inner radius, as a part of the outer radius.
constexpr double kInnerPart = 0.25;

}  // namespace

MVtube::MVtube() : DragSolidBase(SolidTubeTraits) {}

bool MVtube::RegisterTool() {
  return RegisterToolPlugin(SolidTubeTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVtube(); });
}

CentreShape MVtube::MapCentreShape(const Vector3& s, int32_t stage, const HSettings* settings) const {
  CentreShape shape = DragSolidBase::MapCentreShape(s, stage, settings);
  if (stage == ClickFirstPointTaken || stage == ClickFootprintTaken) shape.size.z = shape.size.x * kInnerPart;
  return shape;
}

void MVtube::ConstrainTypedSize(Vector3& size) const { size.z = std::min(size.z, size.x); }

void MVtube::ApplySizeRule(HSettings* settings) {
  if (settings == nullptr) return;
  const double outer = Cfg_GetFloat(settings, kPresetOuter, 0.0);
  if (Cfg_GetFloat(settings, kPresetInner, 0.0) > outer) Cfg_SetFloat(settings, kPresetInner, outer);
}
