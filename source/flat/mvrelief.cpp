// The relief tool: drags out the box of a host relief (5173) built from an
// image file, then raises it to a height.
//
// Its row says how it differs from the cube: the click mode decides the
// sequence first; nothing happens without an image file (a click only ends
// the sequence, the preset preview is refused); the preview is a host cube
// of the box; it never combines; a height dragged below the plane builds
// the same box above it; the mirrored preset keeps the frame of negated
// axes; it has no height dialog.
#include "flat/mvrelief.h"

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "core/mvids.h"

namespace {

constexpr PrimitiveParam kReliefParams[] = {
    {Relief_Text1263, ParamSource::SettingText, ReliefImageFile},
    {Relief_Size, ParamSource::SizeVector},
};
/// The box preview.
constexpr PrimitiveParam kReliefPreviewParams[] = {
    {Cube_Size, ParamSource::SizeVector},
};

/// The preset box: ReliefPresetSize.
PresetShape ReliefPreset(const HSettings* s) {
  const HVec3 v = Cfg_GetVector(s, ReliefPresetSize);
  return BoxPreset(v.x, v.y, v.z);
}

constinit const SolidTraits kReliefTraits = {
    .drag = {.identity = {{PluginId_Relief, StrNameRelief, "MVrelief.tif", {}}, "MVrelief"},
             .resetNotifiesHost = false},
    .primitiveType = hostapi::HostObj_Relief,
    .family = SolidCycleFamily::ClickModeFirst,
    .params = kReliefParams,
    .anchorIds = {3238, 3235, 3236, 3233, ReliefAnchorCentre, 3232, 3239, 3234, 3237},
    .presetAngleId = ReliefPresetAngle,
    .mirrorId = ReliefMirrorFlag,
    .presetShape = ReliefPreset,
    .clearsFaceLockX = true,
    .previewType = hostapi::HostObj_Cube,
    .previewParams = kReliefPreviewParams,
    .requiredTextId = ReliefImageFile,
    .combines = false,
    .belowBaseBuildsAbove = true,
    .presetMirrorKeepsNegatedAxes = true,
};

}  // namespace

MVrelief::MVrelief() : DragSolidBase(kReliefTraits) {}

bool MVrelief::RegisterTool() {
  return RegisterToolPlugin(kReliefTraits.drag.identity.registration,
                            []() -> DescriptionToolData* { return HOSTAPI_NEW MVrelief(); });
}
